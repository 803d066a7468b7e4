#include "hostfs/posix_resolution_roots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "hostfs/errno_refusal.h"

namespace ari2xls {

// rootOf() decides by the data directory's components.
static_assert(kDataDirectoryDepth == ResolutionRoots::kDecidingComponents);

ResolutionRoots::ResolutionRoots(DriveMap drives) : drives_(std::move(drives)) {}

ResolutionRoots::~ResolutionRoots() { closeAll(); }

void ResolutionRoots::KeptDirectory::close() {
  if (fd >= 0) ::close(fd);
  fd = -1;
  identified = false;
  resolved = false;
}

void ResolutionRoots::closeAll() {
  for (KeptDirectory& kept : driveDirectories_) kept.close();
  dataDirectory_.close();
  outputDirectory_.close();
}

void ResolutionRoots::resolveAgain() {
  for (KeptDirectory& kept : driveDirectories_) kept.resolved = false;
  dataDirectory_.resolved = false;
  outputDirectory_.resolved = false;
}

OpenResult ResolutionRoots::resolveOnce(const std::string& directory, KeptDirectory& kept) {
  if (kept.fd >= 0 && kept.resolved) return {};
  if (kept.fd >= 0) {
    // One stat of the path instead of an open and a close: the descriptor kept holds its
    // directory, so a path that leads to that identity leads to that very directory.
    struct stat status;
    if (kept.identified && ::stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
        status.st_dev == kept.device && status.st_ino == kept.inode) {
      kept.resolved = true;
      return {};
    }
    kept.close();
  }
  // Only searching is needed, so a directory that may not be listed still works as a root.
  int fd;
  do {
    fd = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return refusalOfErrno(errno);
  kept.fd = fd;
  kept.resolved = true;
  // Without its identity the directory is opened afresh in the next data set, as it always was.
  struct stat status;
  if (fstat(fd, &status) == 0) {
    kept.device = status.st_dev;
    kept.inode = status.st_ino;
    kept.identified = true;
  }
  return {};
}

OpenResult ResolutionRoots::resolveChoice(const RootChoice& choice, ResolutionRoot& root) {
  KeptDirectory* kept = nullptr;
  const std::string* directory = nullptr;
  switch (choice.kind) {
    case RootChoice::Kind::kDataDirectory:
      directory = &*dataDirectoryPath_;
      kept = &dataDirectory_;
      break;
    case RootChoice::Kind::kOutputDirectory:
      directory = &*outputDirectoryPath_;
      kept = &outputDirectory_;
      break;
    case RootChoice::Kind::kDrive:
      directory = drives_.mappedDirectory(choice.drive);
      if (directory == nullptr) {
        OpenResult refused;
        refused.refusal = OpenRefusal::kInvalidDrive;
        return refused;
      }
      kept = &driveDirectories_[static_cast<std::size_t>(DriveMap::slotOf(choice.drive))];
      break;
  }
  root.hostDirectory.assign(*directory);
  root.choice = choice;
  OpenResult opened = resolveOnce(*directory, *kept);
  root.directory = kept->fd;
  root.device = kept->device;
  root.inode = kept->inode;
  root.identified = kept->fd >= 0 && kept->identified;
  return opened;
}

OpenResult ResolutionRoots::rootOf(const DosPath& path, ResolutionRoot& root) {
  root = ResolutionRoot{};
  RootChoice choice;
  choice.drive = path.drive;
  choice.inDataDirectory = isInDataDirectory(path);
  if (choice.inDataDirectory && dataDirectoryPath_) {
    choice.kind = RootChoice::Kind::kDataDirectory;
    root.firstComponent = kDataDirectoryDepth;
  }
  return resolveChoice(choice, root);
}

OpenResult ResolutionRoots::outputRootOf(const DosPath& path, ResolutionRoot& root) {
  root = ResolutionRoot{};
  if (!outputDirectoryPath_ || path.components.empty()) {
    OpenResult refused;
    refused.refusal = OpenRefusal::kInvalidDrive;
    return refused;
  }
  RootChoice choice;
  choice.kind = RootChoice::Kind::kOutputDirectory;
  choice.drive = path.drive;
  root.firstComponent = path.components.size() - 1;
  return resolveChoice(choice, root);
}

std::optional<OpenResult> ResolutionRoots::rootAgain(const RootChoice& choice,
                                                     ResolutionRoot& root) {
  // The kind is chosen as rootOf() and outputRootOf() choose it, by this data set's place.
  RootChoice::Kind now = choice.kind;
  if (choice.kind == RootChoice::Kind::kOutputDirectory) {
    if (!outputDirectoryPath_) return std::nullopt;
  } else {
    now = choice.inDataDirectory && dataDirectoryPath_ ? RootChoice::Kind::kDataDirectory
                                                       : RootChoice::Kind::kDrive;
  }
  if (now != choice.kind) return std::nullopt;
  return resolveChoice(choice, root);
}

void ResolutionRoots::startDataSet(std::optional<std::string> dataDirectory,
                                   std::optional<std::string> outputDirectory) {
  // The same path may name another folder by now: each is resolved again at its next use. A
  // directory of another path is closed at once, so that no more are open than one data set
  // uses.
  resolveAgain();
  if (dataDirectory != dataDirectoryPath_) dataDirectory_.close();
  if (outputDirectory != outputDirectoryPath_) outputDirectory_.close();
  dataDirectoryPath_ = std::move(dataDirectory);
  outputDirectoryPath_ = std::move(outputDirectory);
}

}  // namespace ari2xls
