#include "recordio/division_check.h"

namespace ari2xls {

void checkDivisionFlaw() {}

}  // namespace ari2xls
