#include "datafiles/reduced_table_file.h"

#include <cstdlib>

namespace ari2xls {

void writeReducedTableFile(UnitTable&, std::string_view, const ReducedTable&) { std::abort(); }

}  // namespace ari2xls
