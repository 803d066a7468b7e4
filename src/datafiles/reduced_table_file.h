#ifndef ARI2XLS_DATAFILES_REDUCED_TABLE_FILE_H_
#define ARI2XLS_DATAFILES_REDUCED_TABLE_FILE_H_

#include <string_view>

#include "datafiles/channel_tables.h"

namespace ari2xls {

class UnitTable;

/// Writes `<base>ari.xls` on unit 10: for each column of `table` a block number line and ten
/// rows of six TAB-terminated integer fields, 33 records and 2055 bytes in all.
void writeReducedTableFile(UnitTable& units, std::string_view name, const ReducedTable& table);

}  // namespace ari2xls

#endif  // ARI2XLS_DATAFILES_REDUCED_TABLE_FILE_H_
