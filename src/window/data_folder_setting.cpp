/*
 * Keeps one folder and a bounded list of recent ones in the user's settings; each call opens the
 * store anew, so nothing is cached between calls.
 */
#include "window/data_folder_setting.h"

#include <QSettings>
#include <QVariant>

namespace ari2xls {
namespace {

// ~/.config/ari2xls/ari2xls-window.conf
QSettings settings() {
  return QSettings(QStringLiteral("ari2xls"), QStringLiteral("ari2xls-window"));
}

constexpr const char* kKey = "dataFolder";
constexpr const char* kRecentKey = "recentDataFolders";

}  // namespace

QString DataFolderSetting::load() { return settings().value(QLatin1String(kKey)).toString(); }

void DataFolderSetting::save(const QString& folder) {
  QSettings stored = settings();
  stored.setValue(QLatin1String(kKey), folder);
  stored.sync();
}

QStringList DataFolderSetting::recent() {
  QStringList folders = settings().value(QLatin1String(kRecentKey)).toStringList();
  // Dropped before the cut, so that empty or repeated entries take no place from real folders.
  folders.removeAll(QString());
  folders.removeDuplicates();
  return folders.mid(0, kRecentFolders);
}

QStringList DataFolderSetting::addRecent(const QString& folder, const QString& left) {
  QStringList folders = recent();
  // `left` goes in before `folder`, so it ends second: A, B with `folder` C and `left` D gives C,
  // D, A, B. Already listed, it keeps its place.
  if (!left.isEmpty() && left != folder && !folders.contains(left)) folders.prepend(left);
  folders.removeAll(folder);
  if (!folder.isEmpty()) folders.prepend(folder);
  folders = folders.mid(0, kRecentFolders);
  QSettings stored = settings();
  stored.setValue(QLatin1String(kRecentKey), folders);
  stored.sync();
  return folders;
}

}  // namespace ari2xls
