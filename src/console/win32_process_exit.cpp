#include "console/win32_process_exit.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace ari2xls {

void exitProcessNow(uint32_t status) {
  TerminateProcess(GetCurrentProcess(), status);
  // Termination of the own process does not return; should it, the ordinary exit.
  ExitProcess(status);
}

}  // namespace ari2xls
