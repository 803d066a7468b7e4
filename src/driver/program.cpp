#include "driver/program.h"

#include <cstdlib>

#include "driver/conversion_driver.h"
#include "recordio/program_thread.h"
#include "recordio/run_end.h"

namespace ari2xls {

void runProgram(HostConsole& console, UnitTable& units, TableFileListener* listener) {
  RunEnd runEnd(console, units);
  runProgramThread(
      [&] {
        ConversionDriver driver(units, runEnd, listener);
        driver.run();
      },
      [&](const FatalIoError& error) { runEnd.reportFatalError(error); });
  // Both ways out end the run through the console; one that came back would break that contract.
  std::abort();
}

}  // namespace ari2xls
