#include "workbook/workbook_saver.h"

#include <mutex>

#include "hostfs/file_replacement.h"
#include "workbook/workbook_contents.h"
#include "workbook/workbook_failure.h"

namespace ari2xls {
namespace {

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
  const std::string dosName = workbookFileName(table.names);
  const WorkbookContents contents = buildWorkbookContents(table);
  replaceWith(file_.build(contents, dosName), dosName);
}

std::string WorkbookSaver::fileBeside(const DataSetNames& names) const {
  return workbookFileName(names);
}

void WorkbookSaver::replaceWith(std::string_view bytes, const std::string& dosName) {
  OpenResult target = files_.openReplacement(dosName);
  if (target.handle < 0) {
    raiseWorkbookFailure(
        dosName, target.systemError,
        target.systemError == 0 ? refusalReason(target.refusal) : std::string_view());
  }
  // Until the commit the old workbook stays as it was; a failed write drops the new one.
  if (uint32_t error = files_.writeReplacement(target.handle, bytes.data(), bytes.size());
      error != 0) {
    files_.abandonReplacement(target.handle);
    raiseWorkbookFailure(dosName, error);
  }
  if (uint32_t error = files_.commitReplacement(target.handle); error != 0) {
    raiseWorkbookFailure(dosName, error);
  }
}

}  // namespace ari2xls
