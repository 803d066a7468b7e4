#include "recordio/run_end.h"

#include <cstdlib>

namespace ari2xls {

// Placeholder until the end of the run is built.
void RunEnd::reportFatalError(const FatalIoError&) { std::abort(); }
void RunEnd::endRun() { std::abort(); }

}  // namespace ari2xls
