/*
 * Turns a failed index check into a raised failure without unit or file.
 */
#include "recordio/checked_table.h"

#include "recordio/fatal_io_error.h"

namespace ari2xls {

void indexOutOfBounds() { raiseFatalError(kBoundsExceeded); }

}  // namespace ari2xls
