#include "hostfs/posix_resolution_roots.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "hostfs/errno_refusal.h"

namespace ari2xls {

// rootOf() decides by the data directory's components.
static_assert(kDataDirectoryDepth == ResolutionRoots::kDecidingComponents);

ResolutionRoots::ResolutionRoots(DriveMap drives) : drives_(std::move(drives)) {
  driveDirectories_.fill(-1);
}

ResolutionRoots::~ResolutionRoots() { closeAll(); }

void ResolutionRoots::closeAll() {
  for (int& fd : driveDirectories_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  for (int* fd : {&dataDirectory_, &outputDirectory_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

OpenResult ResolutionRoots::openOnce(const std::string& directory, int& fd) {
  if (fd >= 0) return {};
  // Only searching is needed, so a directory that may not be listed still works as a root.
  do {
    fd = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return refusalOfErrno(errno);
  return {};
}

OpenResult ResolutionRoots::rootOf(const DosPath& path, ResolutionRoot& root) {
  root = ResolutionRoot{};
  int* fd = nullptr;
  if (isInDataDirectory(path) && dataDirectoryPath_) {
    root.hostDirectory = *dataDirectoryPath_;
    root.firstComponent = kDataDirectoryDepth;
    fd = &dataDirectory_;
  } else {
    int slot = DriveMap::slotOf(path.drive);
    std::optional<std::string> directory = drives_.directoryOf(path.drive);
    if (slot < 0 || !directory) {
      OpenResult refused;
      refused.refusal = OpenRefusal::kInvalidDrive;
      return refused;
    }
    root.hostDirectory = std::move(*directory);
    fd = &driveDirectories_[static_cast<std::size_t>(slot)];
  }
  OpenResult opened = openOnce(root.hostDirectory, *fd);
  root.directory = *fd;
  return opened;
}

OpenResult ResolutionRoots::outputRootOf(const DosPath& path, ResolutionRoot& root) {
  root = ResolutionRoot{};
  if (!outputDirectoryPath_ || path.components.empty()) {
    OpenResult refused;
    refused.refusal = OpenRefusal::kInvalidDrive;
    return refused;
  }
  root.hostDirectory = *outputDirectoryPath_;
  root.firstComponent = path.components.size() - 1;
  OpenResult opened = openOnce(root.hostDirectory, outputDirectory_);
  root.directory = outputDirectory_;
  return opened;
}

void ResolutionRoots::startDataSet(std::optional<std::string> dataDirectory,
                                   std::optional<std::string> outputDirectory) {
  // The same path may name another folder by now: it is opened again all the same.
  closeAll();
  dataDirectoryPath_ = std::move(dataDirectory);
  outputDirectoryPath_ = std::move(outputDirectory);
}

}  // namespace ari2xls
