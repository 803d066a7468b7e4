#include "recordio/division_check.h"

#include "recordio/fatal_io_error.h"

namespace ari2xls {

void checkDivisionFlaw() {
  // volatile keeps the compiler from folding the expression: the processor must compute it,
  // each operation rounded to double in turn.
  volatile double dividend = 4195835.0;
  volatile double divisor = 3145727.0;
  volatile double quotient = dividend / divisor;
  volatile double product = quotient * divisor;
  volatile double remainder = dividend - product;
  if (remainder != 0.0) raiseFatalError(kDivisionFlaw);
}

}  // namespace ari2xls
