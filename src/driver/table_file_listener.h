#ifndef ARI2XLS_DRIVER_TABLE_FILE_LISTENER_H_
#define ARI2XLS_DRIVER_TABLE_FILE_LISTENER_H_

#include <cstdint>
#include <string>

#include "datafiles/channel_tables.h"
#include "driver/data_set_names.h"

namespace ari2xls {

/// What a data set has produced once its table file is written and closed.
struct WrittenTable {
  const DataSetNames& names;    ///< the data set's file names, the table file's among them
  const HeaderWords& header;    ///< the header words as the console showed them
  float minimum;                ///< the zero point the series were shifted by
  const ReducedTable& reduced;  ///< the cells the table file holds
};

/// A failure of something written beside the table file. The data set's own files are complete,
/// so it ends neither the run nor the data set's table: the front end reports it and counts the
/// run as failed.
struct DataSetOutputFailure {
  std::string text;          ///< what could not be done, naming the file by its DOS name
  uint32_t systemError = 0;  ///< the system's error code, 0 when there is none
};

/// Told of every table file the converter has written, to write more beside it.
class TableFileListener {
 public:
  virtual ~TableFileListener() = default;

  /// Called once the table file of a data set is closed; raises DataSetOutputFailure when what it
  /// writes cannot be written.
  virtual void tableFileWritten(const WrittenTable& table) = 0;
  /// The full name of the file it writes beside the table of `names`, so that a data set whose
  /// table is up to date but whose file beside it is not can be told; empty for none.
  virtual std::string fileBeside(const DataSetNames& names) const {
    (void)names;
    return {};
  }
};

}  // namespace ari2xls

#endif  // ARI2XLS_DRIVER_TABLE_FILE_LISTENER_H_
