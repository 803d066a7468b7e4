#ifndef ARI2XLS_CONSOLE_UNSTARTED_PROGRAM_THREAD_H_
#define ARI2XLS_CONSOLE_UNSTARTED_PROGRAM_THREAD_H_

#include <string_view>
#include <system_error>

namespace ari2xls {

/// Ends the process with status 1 where a console could not start the program's thread (a
/// process limit, no memory for its stack), after one line on `errorFd`: "PROGRAM: cannot start
/// the program's thread: DESCRIPTION". Nothing of the run has happened, so nothing is closed.
[[noreturn]] void endForUnstartedProgramThread(int errorFd, std::string_view programName,
                                               const std::system_error& error);

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_UNSTARTED_PROGRAM_THREAD_H_
