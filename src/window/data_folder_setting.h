#ifndef ARI2XLS_WINDOW_DATA_FOLDER_SETTING_H_
#define ARI2XLS_WINDOW_DATA_FOLDER_SETTING_H_

#include <QString>

namespace ari2xls {

/// The folder the user chose with File > Data folder... to stand for d:\data\map\, remembered
/// in the user's settings for the next start.
class DataFolderSetting {
 public:
  /// The remembered folder; empty when none was chosen.
  static QString load();
  /// Remembers `folder`.
  static void save(const QString& folder);
};

}  // namespace ari2xls

#endif  // ARI2XLS_WINDOW_DATA_FOLDER_SETTING_H_
