#ifndef ARI2XLS_DATAFILES_COMPANION_FILE_H_
#define ARI2XLS_DATAFILES_COMPANION_FILE_H_

#include <string_view>

#include "datafiles/channel_tables.h"
#include "recordio/file_unit.h"

namespace ari2xls {

class UnitTable;

/// Reads the first line of `<base>.se` on unit 9 into H1, H5, H2 and H3. With status unknown a
/// missing file is created empty, and its read then ends the run with error 24; with status old
/// the open ends it with error 29.
void readCompanionFile(UnitTable& units, std::string_view name, HeaderWords& header,
                       OpenStatus status = OpenStatus::kUnknown);

}  // namespace ari2xls

#endif  // ARI2XLS_DATAFILES_COMPANION_FILE_H_
