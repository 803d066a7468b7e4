#include "workbook/workbook_saver.h"

#include <malloc.h>

#include <cstdlib>
#include <string_view>
#include <utility>

#include "console/quoted_name.h"
#include "hostfs/file_replacement.h"
#include "workbook/workbook_contents.h"
#include "workbook/workbook_failure.h"
#include "workbook/workbook_file.h"

namespace ari2xls {
namespace {

/// The workbook is copied in pieces of this size, so a copy takes bounded memory.
constexpr std::size_t kCopyBufferSize = 64 * 1024;
/// Freed memory up to this much stays with the process while workbooks are written.
constexpr int kKeptFreeMemory = 16 << 20;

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

}  // namespace

/// Where libxlsxwriter writes one workbook before it is copied into place, dropped on every
/// path (see FileReplacement::createWorkingFile()).
class WorkFile {
 public:
  WorkFile(FileReplacement& files, const std::string& root, std::string_view dosName)
      : files_(files), work_(files.createWorkingFile(root)) {
    if (work_.handle < 0) {
      raiseWorkbookFailure(dosName, work_.systemError, "no working file in " + quotedName(root));
    }
  }
  ~WorkFile() { files_.dropWorkingFile(work_.handle); }
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;

  /// The path libxlsxwriter writes the workbook to.
  const std::string& path() const { return work_.hostPath; }
  /// Reads the next bytes of the workbook: the count, 0 at its end, or minus the error code.
  long read(char* buffer, std::size_t size) {
    return files_.readWorkingFile(work_.handle, buffer, size);
  }

 private:
  FileReplacement& files_;
  WorkingFile work_;
};

std::string temporaryDirectoryRoot() {
  const char* root = std::getenv("TMPDIR");
  return root != nullptr && *root != '\0' ? std::string(root) : std::string("/tmp");
}

bool WorkbookSaver::available() { return workbookFilesWritten(); }

void WorkbookSaver::close() { close(std::chrono::steady_clock::now() + kCloseLimit); }

void WorkbookSaver::close(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<DeadlineMutex> lock(writing_, std::defer_lock);
  // Past the deadline the process ends all the same; the workbook's old file then stays in place.
  bool locked = lock.try_lock_until(deadline);
  if (locked) closed_ = true;
}

void WorkbookSaver::tableFileWritten(const WrittenTable& table) {
  std::lock_guard<DeadlineMutex> lock(writing_);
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
  WorkFile work(files_, tempRoot_, dosName);
  writeWorkbookFile(contents, work.path(), dosName);
  replaceWith(work, dosName);
}

std::string WorkbookSaver::fileBeside(const DataSetNames& names) const {
  return workbookFileName(names);
}

void WorkbookSaver::replaceWith(WorkFile& work, const std::string& dosName) {
  // The first piece is read before the replacement is begun: a working file that cannot be read
  // back fails the workbook before anything of the old one is touched.
  std::string buffer(kCopyBufferSize, '\0');
  long count = work.read(buffer.data(), buffer.size());
  if (count < 0) raiseWorkbookFailure(dosName, static_cast<uint32_t>(-count));

  OpenResult target = files_.openReplacement(dosName);
  if (target.handle < 0) {
    raiseWorkbookFailure(
        dosName, target.systemError,
        target.systemError == 0 ? refusalReason(target.refusal) : std::string_view());
  }
  // Until the commit the old workbook stays as it was; any failure drops the new one.
  while (count > 0) {
    if (uint32_t error =
            files_.writeReplacement(target.handle, buffer.data(), static_cast<size_t>(count));
        error != 0) {
      files_.abandonReplacement(target.handle);
      raiseWorkbookFailure(dosName, error);
    }
    count = work.read(buffer.data(), buffer.size());
    if (count < 0) {
      files_.abandonReplacement(target.handle);
      raiseWorkbookFailure(dosName, static_cast<uint32_t>(-count));
    }
  }
  if (uint32_t error = files_.commitReplacement(target.handle); error != 0) {
    raiseWorkbookFailure(dosName, error);
  }
}

}  // namespace ari2xls
