/*
 * Reports a failed thread start in one line, then ends the process.
 */
#include "console/unstarted_program_thread.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "console/write_all.h"

namespace ari2xls {

void endForUnstartedProgramThread(int errorFd, std::string_view programName,
                                  const std::system_error& error) {
  writeAll(errorFd, std::string(programName) + ": cannot start the program's thread: " +
                        std::strerror(error.code().value()) + "\n");
  // _Exit runs no atexit handlers or static destructors, so nothing can delay the end.
  std::_Exit(1);
}

}  // namespace ari2xls
