#ifndef ARI2XLS_HOSTFS_POSIX_RESOLUTION_ROOTS_H_
#define ARI2XLS_HOSTFS_POSIX_RESOLUTION_ROOTS_H_

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "hostfs/dos_path.h"
#include "hostfs/drive_map.h"
#include "hostfs/host_file_system.h"

namespace ari2xls {

/// What chose a DOS name's root: a name converted in an earlier data set finds its root in the
/// current one by it (see ResolutionRoots::rootAgain()).
struct RootChoice {
  /// Which kind of directory the root is.
  enum class Kind { kDrive, kDataDirectory, kOutputDirectory };
  Kind kind = Kind::kDrive;
  char drive = 0;                ///< the name's drive letter
  bool inDataDirectory = false;  ///< the name lies in the data directory, d:\data\map
};

  /// Where the host path of a DOS name starts: the directory beneath which every open for
  /// writing resolves, and how many of the name's leading components that directory stands for.
  struct ResolutionRoot {
    int directory = -1;              ///< a descriptor of the directory, owned by ResolutionRoots
    std::string hostDirectory;       ///< the directory's host path as it is mapped
    std::size_t firstComponent = 0;  ///< components before this one are the directory itself
    dev_t device = 0;                ///< the directory's identity, where `identified`
    ino_t inode = 0;                 ///< the directory's identity, where `identified`
    bool identified = false;         ///< the identity is known
    RootChoice choice;               ///< what chose it
  };

  /// The host directories that DOS names resolve beneath: the directory of the name's drive, or
  /// for a name in d:\data\map\ the data directory of the data set's place where it has one.
  /// Each is resolved at its first use in a data set and kept for that data set, so it may itself
  /// be a link and the data set's names resolve against what it was then; the next data set
  /// resolves its path afresh, finding whatever folder has that path by then. A directory still
  /// open from an earlier data set is used again where its path leads to that very directory (a
  /// stat of the path finds the identity it was opened with: while it is open, no other directory
  /// can have that identity), and opened again where it does not.
  class ResolutionRoots {
   public:
    /// Roots for the drives and the data directory of `drives`.
    explicit ResolutionRoots(DriveMap drives);
    ~ResolutionRoots();
    ResolutionRoots(const ResolutionRoots&) = delete;
    ResolutionRoots& operator=(const ResolutionRoots&) = delete;

    /// The leading components by which rootOf() tells the data directory from the rest of the
    /// drive: two paths of one drive with as many components, alike in more than these, have
    /// the same root, and so have two such paths of outputRootOf().
    static constexpr std::size_t kDecidingComponents = 2;

    /// The root of `path` in `root`, or the refusal: kInvalidDrive for a letter without a
    /// mapping, or why the directory cannot be opened (then root.directory is -1, and the open
    /// is tried again at the next use).
    OpenResult rootOf(const DosPath& path, ResolutionRoot& root);
    /// The root of `path` as one of the data set's outputs: the output directory, standing for
    /// every component but the last; refused as rootOf() refuses, kInvalidDrive where the data
    /// set has no output directory.
    OpenResult outputRootOf(const DosPath& path, ResolutionRoot& root);
    /// The root that `choice`, made for a name in an earlier data set (or this one), gives that
    /// name in the current data set, as rootOf() or outputRootOf() would give it, its
    /// firstComponent aside; nullopt where the current data set's place chooses another kind of
    /// root for the name. `root.hostDirectory` keeps its storage.
    std::optional<OpenResult> rootAgain(const RootChoice& choice, ResolutionRoot& root);
    /// A data set starts, whose d:\data\map\ stands for `dataDirectory` (nullopt: where drive
    /// D has it) and whose outputs lie in `outputDirectory` where it has one: every directory is
    /// opened afresh at its next use.
    void startDataSet(std::optional<std::string> dataDirectory,
                      std::optional<std::string> outputDirectory = std::nullopt);

   private:
    /// A directory kept open, and whether the current data set has resolved its path yet.
    struct KeptDirectory {
      int fd = -1;              ///< the descriptor, -1 until opened
      dev_t device = 0;         ///< its identity, as fstat(2) gave it at the open
      ino_t inode = 0;          ///< its identity
      bool identified = false;  ///< the identity is known
      bool resolved = false;    ///< its path has been resolved in the current data set
      /// Closes the descriptor, if it is open.
      void close();
    };

    /// Makes `kept` the directory `directory` names now, once a data set: the one kept where the
    /// path still leads to it, else the directory opened afresh. The refusal, or none.
    static OpenResult resolveOnce(const std::string& directory, KeptDirectory& kept);
    /// Fills `root` with the directory of `choice` in the current data set, resolved once in it:
    /// the refusal, or none.
    OpenResult resolveChoice(const RootChoice& choice, ResolutionRoot& root);
    /// Every kept directory is to be resolved again at its next use.
    void resolveAgain();
    /// Closes every directory kept open.
    void closeAll();

    DriveMap drives_;
    std::array<KeptDirectory, 26> driveDirectories_;  ///< by letter
    std::optional<std::string> dataDirectoryPath_;    ///< the current data set's data directory
    KeptDirectory dataDirectory_;                     ///< the data directory
    std::optional<std::string> outputDirectoryPath_;  ///< the current data set's output directory
    KeptDirectory outputDirectory_;                   ///< the output directory
  };

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_POSIX_RESOLUTION_ROOTS_H_
