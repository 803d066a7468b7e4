#ifndef ARI2XLS_HOSTFS_DATA_SET_PLACE_H_
#define ARI2XLS_HOSTFS_DATA_SET_PLACE_H_

#include <optional>
#include <string>

namespace ari2xls {

/// Where one data set's files lie, given with the start of the data set: a value each data set
/// carries, so that data sets converted side by side never change each other's place.
struct DataSetPlace {
  /// The host directory that d:\data\map\ stands for in this data set, whatever drive D stands
  /// for; nullopt where it lies on drive D as the drive map has it.
  std::optional<std::string> dataDirectory;
  /// A full DOS name that stands for the entry `exactEntry` of its folder, found by exactly
  /// those host bytes and never under another letter case; empty for none.
  std::string exactName;
  /// The host entry `exactName` stands for.
  std::string exactEntry;
};

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_DATA_SET_PLACE_H_
