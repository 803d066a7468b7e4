#ifndef ARI2XLS_HOSTFS_DATA_SET_PLACE_H_
#define ARI2XLS_HOSTFS_DATA_SET_PLACE_H_

#include <optional>
#include <string>
#include <vector>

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
  /// The host directory the data set's outputs lie in instead of beside its inputs; nullopt for
  /// beside them. Writes there resolve beneath it, as they resolve beneath a drive's directory.
  std::optional<std::string> outputDirectory{};
  /// The full DOS names of the outputs (the table, and what is written beside it): each stands
  /// for the entry of its last component in `outputDirectory`, found as any name is found.
  std::vector<std::string> outputNames{};
};

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_DATA_SET_PLACE_H_
