#include "recordio/checked_table.h"

#include "recordio/fatal_io_error.h"

namespace ari2xls {

void checkIndex(int index, int lowest, int highest) {
  if (index < lowest || index > highest) raiseFatalError(kBoundsExceeded);
}

}  // namespace ari2xls
