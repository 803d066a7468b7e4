#include "driver/program.h"

#include <new>

#include "driver/conversion_driver.h"
#include "recordio/division_check.h"
#include "recordio/fatal_io_error.h"
#include "recordio/float_environment.h"
#include "recordio/run_end.h"

namespace ari2xls {

void runProgram(HostConsole& console, UnitTable& units, TableFileListener* listener) {
  setFloatEnvironment();
  RunEnd runEnd(console, units);
  try {
    checkDivisionFlaw();
    ConversionDriver driver(units, runEnd, listener);
    driver.run();
  } catch (const FatalIoError& error) {
    runEnd.reportFatalError(error);
  } catch (const std::bad_alloc&) {
    FatalIoError error;
    error.number = kNoMemory;
    runEnd.reportFatalError(error);
  }
}

}  // namespace ari2xls
