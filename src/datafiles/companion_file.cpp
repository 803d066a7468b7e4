#include "datafiles/companion_file.h"

#include <cstdlib>

namespace ari2xls {

void readCompanionFile(UnitTable&, std::string_view, HeaderWords&) { std::abort(); }

}  // namespace ari2xls
