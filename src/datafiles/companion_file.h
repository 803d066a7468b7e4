#ifndef ARI2XLS_DATAFILES_COMPANION_FILE_H_
#define ARI2XLS_DATAFILES_COMPANION_FILE_H_

#include <string_view>

#include "datafiles/channel_tables.h"

namespace ari2xls {

class UnitTable;

/// Reads the first line of `<base>.se` on unit 9 into H1, H5, H2 and H3. A missing file is
/// created empty, and its read then ends the run with error 24.
void readCompanionFile(UnitTable& units, std::string_view name, HeaderWords& header);

}  // namespace ari2xls

#endif  // ARI2XLS_DATAFILES_COMPANION_FILE_H_
