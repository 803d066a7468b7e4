#include "driver/program.h"

#include <cstdlib>
#include <utility>

#include "driver/conversion_context.h"
#include "driver/conversion_driver.h"
#include "recordio/program_thread.h"
#include "recordio/run_end.h"

namespace ari2xls {

void runProgram(HostConsole& console, UnitTable& units, TableFileListener* listener,
                FileFacts* facts, PlaceOfNextDataSet places) {
  RunEnd runEnd(console, units, facts);
  runProgramThread(
      [&] {
        ConversionDriver driver(units, runEnd, listener, std::move(places));
        driver.run();
      },
      [&](const FatalIoError& error) { runEnd.reportFatalError(error); });
  // Both ways out end the run through the console; one that came back would break that contract.
  std::abort();
}

void runProgram(HostConsole& console, ConversionContext& context, TableFileListener* listener,
                PlaceOfNextDataSet places) {
  runProgram(console, context.units(), listener, &context.facts(), std::move(places));
}

}  // namespace ari2xls
