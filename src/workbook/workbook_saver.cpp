#include "workbook/workbook_saver.h"

#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "console/quoted_name.h"
#include "hostfs/host_file_system.h"
#include "workbook/workbook_contents.h"
#include "workbook/workbook_failure.h"
#include "workbook/workbook_file.h"

namespace ari2xls {
namespace {

/// The workbook is copied in pieces of this size, so a copy takes bounded memory.
constexpr std::size_t kCopyBufferSize = 64 * 1024;
/// Freed memory up to this much stays with the process while workbooks are written.
constexpr int kKeptFreeMemory = 16 << 20;
/// The name of the workbook in a private working directory.
constexpr std::string_view kWorkName = "/workbook.xlsx";

/// Why an open was refused, where the file system gave no error code.
std::string_view refusalReason(OpenRefusal refusal) {
  switch (refusal) {
    case OpenRefusal::kNotFound:
      return "file not found";
    case OpenRefusal::kAccessDenied:
      return "access denied";
    case OpenRefusal::kTooManyFiles:
      return "too many open files";
    case OpenRefusal::kInvalidDrive:
      return "no such drive";
    case OpenRefusal::kInvalidName:
      return "invalid file name";
    case OpenRefusal::kNone:
    case OpenRefusal::kOther:
      break;
  }
  return "refused";
}

/// Where libxlsxwriter writes one workbook before it is copied into place: a file without a name
/// in the working directory, which libxlsxwriter reaches through /proc, so that nothing is left
/// behind when the process is ended meanwhile; where the host has no such files, a file in a
/// private directory, both removed afterwards.
class WorkFile {
 public:
  WorkFile(const std::string& root, std::string_view dosName) {
    if (::access("/proc/self/fd", X_OK) == 0) {
      fd_ = ::open(root.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
      if (fd_ >= 0) {
        path_ = "/proc/self/fd/" + std::to_string(fd_);
        return;
      }
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        raiseWorkbookFailure(dosName, static_cast<uint32_t>(errno),
                             "no working file in " + quotedName(root));
      }
    }
    std::string pattern = root + "/ari2xls-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      raiseWorkbookFailure(dosName, static_cast<uint32_t>(errno),
                           "no working file in " + quotedName(root));
    }
    directory_ = std::move(pattern);
    path_ = directory_ + std::string(kWorkName);
  }
  ~WorkFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!directory_.empty()) {
      ::unlink(path_.c_str());
      ::rmdir(directory_.c_str());
    }
  }
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;

  /// The path libxlsxwriter writes the workbook to, and it is read back from.
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string directory_;  ///< the private directory, empty for a file without a name
  std::string path_;
};

/// A host file opened for reading, closed on every path.
class InputFile {
 public:
  explicit InputFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~InputFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string temporaryDirectoryRoot() {
  const char* root = std::getenv("TMPDIR");
  return root != nullptr && *root != '\0' ? std::string(root) : std::string("/tmp");
}

void WorkbookSaver::close() {
  std::unique_lock<std::timed_mutex> lock(writing_, std::defer_lock);
  // Past the limit the process ends all the same; the workbook's old file then stays in place.
  bool locked = lock.try_lock_for(kCloseLimit);
  if (locked) closed_ = true;
}

void WorkbookSaver::tableFileWritten(const WrittenTable& table) {
  std::lock_guard<std::timed_mutex> lock(writing_);
  // The process is ending: what is not begun is not made.
  if (closed_) return;
  // Each workbook allocates and frees a few hundred KiB (the compressor's state for every part of
  // the file); handed back to the system at every free, they come back as page faults at the
  // next workbook, which costs about a third of its time. Kept, they bound the peak all the same.
  if (!allocatorTuned_) {
    allocatorTuned_ = true;
    mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
  }
  const std::string dosName = workbookFileName(table.names);
  const WorkbookContents contents = buildWorkbookContents(table);
  WorkFile work(tempRoot_, dosName);
  writeWorkbookFile(contents, work.path(), dosName);
  replaceWith(work.path(), dosName);
}

std::string WorkbookSaver::fileBeside(const DataSetNames& names) const {
  return workbookFileName(names);
}

void WorkbookSaver::replaceWith(const std::string& hostPath, const std::string& dosName) {
  InputFile input(hostPath);
  if (input.fd() < 0) raiseWorkbookFailure(dosName, static_cast<uint32_t>(errno));

  OpenResult target = files_.openReplacement(dosName);
  if (target.handle < 0) {
    raiseWorkbookFailure(
        dosName, target.systemError,
        target.systemError == 0 ? refusalReason(target.refusal) : std::string_view());
  }
  // Until the commit the old workbook stays as it was; any failure drops the new one.
  std::string buffer(kCopyBufferSize, '\0');
  for (;;) {
    ssize_t count = ::read(input.fd(), buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      uint32_t error = static_cast<uint32_t>(errno);
      files_.abandonReplacement(target.handle);
      raiseWorkbookFailure(dosName, error);
    }
    if (count == 0) break;
    if (uint32_t error = files_.write(target.handle, buffer.data(), static_cast<size_t>(count));
        error != 0) {
      files_.abandonReplacement(target.handle);
      raiseWorkbookFailure(dosName, error);
    }
  }
  if (uint32_t error = files_.commitReplacement(target.handle); error != 0) {
    raiseWorkbookFailure(dosName, error);
  }
}

}  // namespace ari2xls
