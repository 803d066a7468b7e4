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

}  // namespace

QString DataFolderSetting::load() { return settings().value(QLatin1String(kKey)).toString(); }

void DataFolderSetting::save(const QString& folder) {
  QSettings stored = settings();
  stored.setValue(QLatin1String(kKey), folder);
  stored.sync();
}

}  // namespace ari2xls
