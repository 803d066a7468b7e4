#ifndef ARI2XLS_HOSTFS_POSIX_FILE_SYSTEM_H_
#define ARI2XLS_HOSTFS_POSIX_FILE_SYSTEM_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <memory>

#include "hostfs/data_set_place.h"
#include "hostfs/drive_map.h"
#include "hostfs/file_facts.h"
#include "hostfs/file_replacement.h"
#include "hostfs/host_file_system.h"
#include "hostfs/linux_beneath_open.h"
#include "hostfs/name_charset.h"
#include "hostfs/posix_drives.h"
#include "hostfs/posix_resolution_roots.h"

namespace ari2xls {

/// The host file system behind DOS names: drive letters mapped to directories, components
/// found by exact bytes or ignoring ASCII case, names converted to the host's character set,
/// and the sharing for reading only kept with open-file-description locks. Handles are file
/// descriptors.
///
/// Writing is kept to the drive: an open for reading and writing resolves beneath the drive's
/// directory and is refused as access denied where a link would lead out of it, where the file
/// is anything but a regular file, or where it is one of the current data set's inputs (the
/// files read since startDataSet(), by identity, whatever links lead there). The record layer
/// then retries for reading only, which follows links anywhere, never creates a file, reads a
/// FIFO without waiting for a writer, and refuses devices and directories as access denied.
///
/// One instance serves one conversion context: its open files, the current data set's place
/// and inputs, and its name conversion are its own; what contexts share is a PosixDrives.
class PosixFileSystem : public HostFileSystem, public FileFacts, public FileReplacement {
 public:
  /// A file system of its own over the drives of `drives` whose host names are in `hostCodeset`
  /// (see PosixDrives).
  PosixFileSystem(DriveMap drives, std::string_view hostCodeset,
                  BeneathResolution resolution = BeneathResolution::kKernel);
  /// The file system of one context over the drives `shared`, which outlive it.
  explicit PosixFileSystem(PosixDrives& shared);
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  /// The full DOS path name of `name`; see dosFullPathName().
  std::string fullPathName(std::string_view name) override;
  /// Forgets the inputs of the last data set; names resolve at `place` from now on.
  void startDataSet(const DataSetPlace& place) override;
  /// Opens the host file of the full name `fullName` and locks it for the sharing.
  OpenResult open(std::string_view fullName, OpenMode mode, OpenAccess access) override;
  /// Reads at the current position: the count, 0 at the end, or minus errno. The file becomes
  /// an input of the data set.
  long read(int handle, char* buffer, std::size_t size) override;
  /// Writes all bytes at the current position: 0 or errno.
  uint32_t write(int handle, const char* data, std::size_t size) override;
  /// Cuts the file at the current position: 0 or errno.
  uint32_t truncateAtPosition(int handle) override;
  /// Closes the descriptor, which releases its lock: 0 or errno.
  uint32_t close(int handle) override;
  /// The host path of `fullName` as the lookup finds it; empty for a name that has none.
  std::string hostPath(std::string_view fullName) override;
  /// See PosixDrives::setSharingWait().
  void setSharingWait(std::chrono::milliseconds wait) { shared_.setSharingWait(wait); }
  /// The modification time of the host file of `fullName`, following links.
  std::optional<int64_t> modificationTime(std::string_view fullName) override;
  /// Sets the modification time of the regular file `fullName` resolved beneath the drive's
  /// directory, its access time kept: 0 or errno (EXDEV for a link that leads out).
  uint32_t setModificationTime(std::string_view fullName, int64_t nanoseconds) override;
  /// Whether `fullName`, or a directory on its way, is not there in any letter case (a link
  /// that leads nowhere included).
  bool isMissing(std::string_view fullName) override;

  /// A file without a name (O_TMPFILE) in the directory of `fullName`, found as an open finds
  /// it and resolved beneath the drive's directory, or an exclusively created hidden name there
  /// where the host has no such files; every refusal the host gave carries its errno.
  OpenResult openReplacement(std::string_view fullName) override;
  /// Gives the file a hidden name beside the one it replaces, then renames it over that one.
  uint32_t commitReplacement(int handle) override;
  /// Writes through the replacement's descriptor, as write() does.
  uint32_t writeReplacement(int handle, const char* data, std::size_t size) override;
  /// Closes the file and removes its hidden name, if it has one.
  void abandonReplacement(int handle) override;

 private:
  /// A file being written to replace the entry `name` of the directory `directoryFd`.
  struct Replacement {
    int directoryFd = -1;  ///< the directory, kept open so that a rename cannot land elsewhere
    std::string name;      ///< the entry it replaces, as the host names it
    std::string tempName;  ///< its hidden name in the directory, empty while it has none
  };

  /// A DOS name as the host sees it: the directory it resolves beneath and the path below it.
  struct HostName {
    int root = -1;                        ///< descriptor of the resolution root, or -1
    dev_t rootDevice = 0;                 ///< the root's identity, where `rootIdentified`
    ino_t rootInode = 0;                  ///< the root's identity, where `rootIdentified`
    bool rootIdentified = false;          ///< the root's identity is known
    RootChoice rootChoice;                ///< what chose the root
    std::string hostDirectory;            ///< the root's host path
    std::vector<std::string> components;  ///< host components below the root
    bool endsWithSeparator = false;       ///< the name designates a directory
    bool exact = false;                   ///< found by its exact bytes only, in no other case
    std::string path;                     ///< the components joined, as found so far
  };
  /// An open handle and what is known of its file.
  struct OpenFile {
    int fd = -1;              ///< the descriptor, which is the handle
    dev_t device = 0;         ///< the file's identity
    ino_t inode = 0;          ///< the file's identity
    off_t position = 0;       ///< the current position, kept here so a cut need not ask for it
    bool identified = false;  ///< device and inode are known
    bool wasRead = false;     ///< read at least once, so an input of the data set
  };

  /// A name converted in the current data set, by the full name it was converted from.
  struct KeptName {
    std::string fullName;
    HostName name;
    /// Where the last component of `fullName` starts, when a name that differs from it only
    /// there converts beside it (see convertBeside()); npos otherwise.
    std::size_t lastComponent = std::string::npos;
    bool output = false;  ///< one of the data set's outputs
    /// The regular file the name's last open in the data set reached, as its descriptor's look
    /// said, and under which path; see reopenInput().
    bool opened = false;
    struct stat openedStatus {};
    std::string openedFound;  ///< as Look::found
    /// A look at the file that found it there, made since the name's last open by isMissing():
    /// the next open goes by it.
    bool looked = false;
    struct stat lookStatus {};
    std::string lookFound;  ///< as Look::found
  };
  /// What an open for reading and writing found when it looked at its name: the read-only retry
  /// that follows its refusal at once goes by it instead of looking again.
  struct Look {
    const HostName* name = nullptr;  ///< the kept name looked at; null for no look
    bool known = false;              ///< the look found something
    struct stat status {};
    std::string found;  ///< the path found under another letter case, empty for the exact one
  };
  /// A descriptor an open for reading and writing opened for reading only and then refused:
  /// the read-only retry that follows at once takes it (see reopenInput()).
  struct Reopened {
    const HostName* name = nullptr;  ///< the kept name it was opened by; null for none
    int fd = -1;
    struct stat status {};
  };

  /// The host name of `fullName` in `name`, or the refusal of a name that has none. A name is
  /// converted at its first use in a data set and kept for the rest of it: its root stays open
  /// and its conversion is the same. `kept` tells whether it was kept from an earlier call.
  /// Where its root cannot be opened, `name` is still the name (until the next call) with that
  /// refusal.
  OpenResult hostNameOf(std::string_view fullName, const HostName*& name, bool* kept = nullptr);
  /// Converts `fullName` into `name`, or gives the refusal of a name that has none;
  /// `lastComponent` as KeptName has it.
  OpenResult convertName(std::string_view fullName, HostName& name, std::size_t& lastComponent);
  /// Converts `fullName`, one of the outputs where `output`, from a kept name of the same
  /// directory and kind that differs from it only in the last component: that component alone
  /// is checked and converted. False where there is none, or the component is not a plain one
  /// (convertName() then says why).
  bool convertBeside(std::string_view fullName, bool output, HostName& name,
                     std::size_t& lastComponent);
  /// Converts `fullName`, one of the outputs where `output`, in place from `entry`, a name of
  /// the same kind converted before (in an earlier data set, mostly: the file of the same kind
  /// of the data set before) that differs from it only in its last component: that component
  /// alone is checked and converted, and the root is found again as this data set's place
  /// gives it. False where that cannot be done; `entry` then holds no name.
  bool convertAgain(std::string_view fullName, bool output, KeptName& entry);
  /// The host bytes of `last`, a name's last component, where it is a plain one (no separator,
  /// nothing refused in a name) that converts; else nullopt.
  std::optional<std::string> plainComponentToHost(std::string_view last);
  /// Whether `fullName` is one of the outputs of a data set with an output directory.
  bool isOutputName(std::string_view fullName) const;
  /// Makes `name`, converted from `fullName`, the exact entry of the data set's place where it
  /// is that entry's name.
  void applyExactEntry(std::string_view fullName, HostName& name) const;
  /// applyExactEntry(), then joins the path of `name`.
  void finishName(std::string_view fullName, HostName& name) const;
  /// stat(2) of `name`, finding its components under another letter case where the exact path
  /// is missing: 0 or errno. `found` is the path found that way, and stays empty where the
  /// exact path was looked at last. `creating`: for an open that makes the file if it is
  /// missing, which goes by what the last such open of a name kept in the same place found
  /// (madeWasMissing_).
  int statFindingCase(const HostName& name, struct stat& status, std::string& found,
                      bool creating = false);
  /// statFindingCase() with `likelyMissing` saying whether the file is likely to be missing: a
  /// folder the index knows then answers for the name without a lookup of it.
  int lookFindingCase(const HostName& name, struct stat& status, std::string& found,
                      bool likelyMissing);
  /// The kept entry of the name `name`, or nullptr for a name not kept.
  KeptName* keptEntryOf(const HostName* name);
  /// For an open for reading and writing of the kept name `entry`, whose last open in the data
  /// set reached a file the data set has read since: that file opened for reading only, without
  /// waiting, and kept in reopened_ for the read-only retry, where its descriptor's look finds it
  /// still is that file. False (nothing kept) where it cannot be opened or is another file by
  /// now: the open then looks at the name as any open does.
  bool reopenInput(const KeptName& entry);
  /// Closes the descriptor reopened_ holds, if any.
  void dropReopened();
  /// Whether the file of `status` is an input of the current data set.
  bool isInput(const struct stat& status) const;
  /// The open handle `handle`, or nullptr; mutex_ must be held.
  OpenFile* openFile(int handle);
  /// Keeps `fd`, open on the file of `status` (null: not looked at yet), as an open handle: the
  /// open's result.
  OpenResult addOpenFile(int fd, const struct stat* status);
  /// Gives the replacement file of `fd` (or, with -1, a new empty file) a hidden name of its own
  /// beside the entry it replaces: 0 or errno.
  uint32_t nameReplacement(int fd, Replacement& replacement);
  /// Closes the descriptors of `handle` and removes its hidden name, if any.
  void dropReplacement(int handle);

  std::unique_ptr<PosixDrives> ownDrives_;  ///< the drives, where this file system has its own
  PosixDrives& shared_;                     ///< the drives, shared with the other contexts
  ResolutionRoots roots_;
  NameCharset charset_;
  BeneathResolution resolution_;
  DataSetPlace place_;  ///< where the current data set lies
  /// How many names a data set keeps converted.
  static constexpr std::size_t kKeptNames = 8;
  /// The names converted in the current data set are the first keptCount_, a few at most (never
  /// more than its room, so that a kept name stays where it is until they are all let go); see
  /// hostNameOf(). The entries after them keep their storage for the next names.
  std::vector<KeptName> keptNames_;
  std::size_t keptCount_ = 0;
  HostName unkept_;    ///< the last name whose root could not be opened
  Look lastLook_;      ///< the look of the last open, while it was one for reading and writing
  Reopened reopened_;  ///< an input reopened by the last open, for its read-only retry
  /// Whether the last open that makes its file if it is missing found nothing there, by the
  /// place its name was kept in, and for a name not kept.
  std::array<bool, kKeptNames> madeWasMissing_{};
  bool unkeptMadeWasMissing_ = false;
  /// Guards the two lists: closing all units may come from the console's thread.
  mutable std::mutex mutex_;
  std::deque<OpenFile> openFiles_;  ///< entries that stay where they are; fd -1 for a free one
  std::vector<std::pair<dev_t, ino_t>> inputs_;  ///< the files the current data set has read
  std::map<int, Replacement> replacements_;      ///< by handle; only the program's thread uses it
};

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_POSIX_FILE_SYSTEM_H_
