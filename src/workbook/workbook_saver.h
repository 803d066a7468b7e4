#ifndef ARI2XLS_WORKBOOK_WORKBOOK_SAVER_H_
#define ARI2XLS_WORKBOOK_WORKBOOK_SAVER_H_

#include <string>

#include "driver/table_file_listener.h"

namespace ari2xls {

class HostFileSystem;

/// Writes `<base>ari.xlsx` beside every table file. The workbook is built in a private working
/// directory, then copied through the file system's replacement, so that it appears whole or not
/// at all under the host rules of every data file (letter-case lookup, the drive's directory).
class WorkbookSaver : public TableFileListener {
 public:
  /// A saver that writes through `files`, with its working directories under `tempRoot`.
  WorkbookSaver(HostFileSystem& files, std::string tempRoot)
      : files_(files), tempRoot_(std::move(tempRoot)) {}

  /// Writes the workbook of `table`; raises DataSetOutputFailure when it cannot.
  void tableFileWritten(const WrittenTable& table) override;
  /// The workbook's DOS name.
  std::string fileBeside(const DataSetNames& names) const override;

 private:
  /// Copies the host file `hostPath` into the workbook `dosName`, replacing it whole.
  void replaceWith(const std::string& hostPath, const std::string& dosName);

  HostFileSystem& files_;
  std::string tempRoot_;
  bool allocatorTuned_ = false;  ///< the allocator keeps freed memory for the next workbook
};

/// The directory for working files: $TMPDIR when it is set and not empty, else /tmp.
std::string temporaryDirectoryRoot();

}  // namespace ari2xls

#endif  // ARI2XLS_WORKBOOK_WORKBOOK_SAVER_H_
