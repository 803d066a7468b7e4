#ifndef ARI2XLS_WORKBOOK_WORKBOOK_SAVER_H_
#define ARI2XLS_WORKBOOK_WORKBOOK_SAVER_H_

#include <chrono>
#include <mutex>
#include <string>

#include "driver/table_file_listener.h"
#include "recordio/deadline_mutex.h"

namespace ari2xls {

class FileReplacement;
class WorkFile;

/// Writes `<base>ari.xlsx` beside every table file. The workbook is built in a working file
/// without a name under the working-file directory (a private directory there where the host
/// has no such files), then copied through the file system's replacement, so that it appears
/// whole or not at all under the host rules of every data file (letter-case lookup, the drive's
/// directory).
class WorkbookSaver : public TableFileListener {
 public:
  /// A saver that writes through `files`, with its working files under `tempRoot`.
  WorkbookSaver(FileReplacement& files, std::string tempRoot)
      : files_(files), tempRoot_(std::move(tempRoot)) {}

  /// Writes the workbook of `table`; raises DataSetOutputFailure when it cannot.
  void tableFileWritten(const WrittenTable& table) override;
  /// The workbook's DOS name.
  std::string fileBeside(const DataSetNames& names) const override;

  /// Called when the console closes, from its thread: waits until the workbook being written, if
  /// any, is in place or dropped (at most kCloseLimit, should the file system hang), and lets no
  /// workbook begin afterwards, so that the end of the process never leaves one half made.
  void close();
  /// close() waiting no later than `deadline`, which a console that closes several savers gives
  /// them all.
  void close(std::chrono::steady_clock::time_point deadline);

  /// Whether this build writes workbooks at all; where it does not, --workbook is refused.
  static bool available();

  /// The longest close() waits for the workbook being written.
  static constexpr std::chrono::seconds kCloseLimit{2};

 private:
  /// Copies the working file `work` into the workbook `dosName`, replacing it whole.
  void replaceWith(WorkFile& work, const std::string& dosName);

  FileReplacement& files_;
  std::string tempRoot_;
  bool allocatorTuned_ = false;  ///< the allocator keeps freed memory for the next workbook
  DeadlineMutex writing_;        ///< held while a workbook is written
  bool closed_ = false;          ///< the console has closed: no workbook begins; under writing_
};

/// The directory for working files: $TMPDIR when it is set and not empty, else /tmp.
std::string temporaryDirectoryRoot();

}  // namespace ari2xls

#endif  // ARI2XLS_WORKBOOK_WORKBOOK_SAVER_H_
