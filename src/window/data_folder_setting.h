#ifndef ARI2XLS_WINDOW_DATA_FOLDER_SETTING_H_
#define ARI2XLS_WINDOW_DATA_FOLDER_SETTING_H_

#include <QString>
#include <QStringList>

namespace ari2xls {

/// The folder the user chose with File > Data folder... to stand for d:\data\map\, remembered
/// in the user's settings for the next start, and the last few folders used, for File > Recent
/// data folders.
class DataFolderSetting {
 public:
  /// The most folders File > Recent data folders lists.
  static constexpr int kRecentFolders = 5;

  /// The remembered folder; empty when none was chosen.
  static QString load();
  /// Remembers `folder`.
  static void save(const QString& folder);
  /// The recent folders, the latest first.
  static QStringList recent();
  /// Puts `folder` first among the recent folders and `left`, the folder used until now, right
  /// after it unless it is listed already; the oldest beyond kRecentFolders go. Returns the list.
  static QStringList addRecent(const QString& folder, const QString& left);
};

}  // namespace ari2xls

#endif  // ARI2XLS_WINDOW_DATA_FOLDER_SETTING_H_
