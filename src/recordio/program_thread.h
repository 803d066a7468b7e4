#ifndef ARI2XLS_RECORDIO_PROGRAM_THREAD_H_
#define ARI2XLS_RECORDIO_PROGRAM_THREAD_H_

#include <functional>

#include "recordio/fatal_io_error.h"

namespace ari2xls {

/// The opening of the program's thread, the same for every front end: the floating-point
/// environment the arithmetic needs, the check of the processor's division, then `body`. A
/// FatalIoError out of either, or memory running out (as diagnostic kNoMemory), is handed to
/// `fatal`, which reports it the front end's way; this is the one place the thread catches them.
void runProgramThread(const std::function<void()>& body,
                      const std::function<void(const FatalIoError&)>& fatal);

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_PROGRAM_THREAD_H_
