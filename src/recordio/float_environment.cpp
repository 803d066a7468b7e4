#include "recordio/float_environment.h"

namespace ari2xls {

void setFloatEnvironment() {}

}  // namespace ari2xls
