/*
 * Funnels a FatalIoError or std::bad_alloc from the check or the body into one callback; other
 * exceptions pass to the caller.
 */
#include "recordio/program_thread.h"

#include <new>

#include "recordio/division_check.h"
#include "recordio/float_environment.h"

namespace ari2xls {

void runProgramThread(const std::function<void()>& body,
                      const std::function<void(const FatalIoError&)>& fatal) {
  setFloatEnvironment();
  try {
    checkDivisionFlaw();
    body();
  } catch (const FatalIoError& error) {
    // Anything `fatal` itself throws leaves this function: the handler below covers only the try
    // block.
    fatal(error);
  } catch (const std::bad_alloc&) {
    FatalIoError error;
    error.number = kNoMemory;
    fatal(error);
  }
}

}  // namespace ari2xls
