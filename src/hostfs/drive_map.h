#ifndef ARI2XLS_HOSTFS_DRIVE_MAP_H_
#define ARI2XLS_HOSTFS_DRIVE_MAP_H_

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ari2xls {

/// Looks up an environment variable: its value, or nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

/// The host directory drive D stands for where nothing maps it: the current working directory
/// on a host without drive letters; none where the host's own drive D is the drive, as on
/// Windows.
std::optional<std::string> unmappedDriveD();

/// Which host directory stands for each DOS drive letter.
///
/// The sources, strongest first: `--drive LETTER=DIR` options, the environment variables
/// ARI2XLS_DRIVE_<LETTER> (the letter upper case), and for drive D alone, where the host has no
/// drive letters of its own, the current working directory at start (unmappedDriveD()). So main.cpp
/// calls parseOption() for every option, then addFromEnvironment() once.
class DriveMap {
 public:
  /// Maps the drive of an option value "d=DIR" (the letter in either case, DIR not empty),
  /// replacing an earlier option for that letter; false when the value has another form.
  bool parseOption(std::string_view option);
  /// Maps every letter still unmapped whose ARI2XLS_DRIVE_<LETTER> is set and not empty, then
  /// drive D to unmappedDriveD() if it is still unmapped and there is one.
  void addFromEnvironment(const EnvironmentLookup& lookup = defaultLookup);
  /// Maps `letter` (either case) to `directory`, replacing any earlier mapping.
  void set(char letter, std::string directory);
  /// The host directory of `letter` (either case), or nullopt when it has no mapping.
  std::optional<std::string> directoryOf(char letter) const;
  /// The host directory of `letter` (either case) where it has a mapping, else nullptr: for a
  /// lookup that needs no copy.
  const std::string* mappedDirectory(char letter) const;
  /// The slot of a drive letter in either case (0 for A), or -1 for anything that is not an
  /// ASCII letter.
  static int slotOf(char letter);

  /// Makes the DOS directory d:\data\map\ stand for `directory` itself, whatever drive D
  /// stands for; the other names of drive D keep their mapping.
  void setDataDirectory(std::string directory) { dataDirectory_ = std::move(directory); }
  /// The host directory d:\data\map\ stands for, or nullopt when it lies on drive D as usual.
  const std::optional<std::string>& dataDirectory() const { return dataDirectory_; }

 private:
  static const char* defaultLookup(const char* name);

  std::array<std::optional<std::string>, 26> directories_;
  std::optional<std::string> dataDirectory_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_DRIVE_MAP_H_
