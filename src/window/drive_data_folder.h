#ifndef ARI2XLS_WINDOW_DRIVE_DATA_FOLDER_H_
#define ARI2XLS_WINDOW_DRIVE_DATA_FOLDER_H_

#include <string>

namespace ari2xls {

/// The host folder d:\data\map\ is on drive D when drive D stands for `driveRoot`: the absolute
/// path of its data/map, in the host's bytes.
std::string driveDataFolder(const std::string& driveRoot);

}  // namespace ari2xls

#endif  // ARI2XLS_WINDOW_DRIVE_DATA_FOLDER_H_
