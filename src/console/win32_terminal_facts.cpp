#include "console/win32_terminal_facts.h"

#include "console/win32_stream_handle.h"

namespace ari2xls {

bool Win32TerminalFacts::isTerminal() { return isConsoleHandle(streamHandle(stream_)); }

bool Win32TerminalFacts::inForeground() { return true; }

bool Win32TerminalFacts::passesBackgroundOutput() { return true; }

std::size_t Win32TerminalFacts::columns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(streamHandle(stream_), &info) == 0) return 0;
  // The visible window, not the buffer, which is often far wider or longer.
  int width = info.srWindow.Right - info.srWindow.Left + 1;
  return width > 0 ? static_cast<std::size_t>(width) : 0;
}

}  // namespace ari2xls
