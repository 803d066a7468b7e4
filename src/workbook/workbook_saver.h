#ifndef ARI2XLS_WORKBOOK_WORKBOOK_SAVER_H_
#define ARI2XLS_WORKBOOK_WORKBOOK_SAVER_H_

#include <chrono>
#include <string>
#include <string_view>

#include "driver/table_file_listener.h"
#include "recordio/deadline_mutex.h"
#include "workbook/workbook_file.h"

namespace ari2xls {

class FileReplacement;

/// Writes `<base>ari.xlsx` beside every table file. The workbook is made in memory and written
/// in one write to the file system's replacement file, so that it appears whole or not at all
/// under the host rules of every data file (letter-case lookup, the drive's directory); no
/// working file is made anywhere.
class WorkbookSaver : public TableFileListener {
 public:
  /// A saver that writes through `files`.
  explicit WorkbookSaver(FileReplacement& files) : files_(files) {}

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
  /// Puts `bytes` in place of the workbook `dosName`, whole.
  void replaceWith(std::string_view bytes, const std::string& dosName);

  FileReplacement& files_;
  WorkbookFile file_;      ///< makes the workbooks; under writing_
  DeadlineMutex writing_;  ///< held while a workbook is written
  bool closed_ = false;    ///< the console has closed: no workbook begins; under writing_
};

}  // namespace ari2xls

#endif  // ARI2XLS_WORKBOOK_WORKBOOK_SAVER_H_
