#include "console/win32_terminal_console.h"

#include <atomic>
#include <string_view>

#include "console/program_base_name.h"
#include "console/win32_process_exit.h"
#include "console/win32_stream_handle.h"

namespace ari2xls {
namespace {

// The console that run() keeps, for the control handler; null before and outside run().
std::atomic<TerminalConsole*> runningConsole{nullptr};

BOOL WINAPI onControlEvent(DWORD event) {
  return TerminalConsole::takeControlEvent(event) ? TRUE : FALSE;
}

[[noreturn]] void waitForever() {
  // The process ends from the main thread.
  for (;;) Sleep(INFINITE);
}

// The base name of a Windows path, whose directories end in '\' as well as in '/'.
std::string_view lastComponent(std::string_view path) {
  std::size_t separator = path.find_last_of("\\/:");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace

// The console itself is read and written in code page 932 and redirected streams carry the
// program's bytes, so the lines, boxes and typed text convert nothing.
TerminalConsole::TerminalConsole(TerminalConsoleSetup setup)
    : TerminalConsoleBase(setup, "CP932"), pathConverter_("CP" + std::to_string(GetACP())) {}

bool TerminalConsole::inputIsTyped() { return isConsoleHandle(streamHandle(setup().inputFd)); }

void TerminalConsole::requestClose() {
  if (!running() || std::this_thread::get_id() == mainThread_) endProcess(false);
  {
    std::lock_guard<std::mutex> lock(wakeMutex_);
    closeRequested_ = true;
  }
  wake_.notify_all();
  waitForever();
}

bool TerminalConsole::takeControlEvent(unsigned long event) {
  TerminalConsole* console = runningConsole.load();
  if (console == nullptr) return false;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return false;
  }
  {
    std::lock_guard<std::mutex> lock(console->wakeMutex_);
    console->closedByEvent_ = true;
  }
  console->wake_.notify_all();
  // Returning would let the system end the process before the units are closed.
  waitForever();
}

std::string TerminalConsole::programName() {
  // The path is in the ANSI code page; the program's texts are code page 932.
  return pathConverter_.fromHost(programBaseName(lastComponent(setup().programPath)));
}

void TerminalConsole::prepareRun() {
  mainThread_ = std::this_thread::get_id();
  runningConsole.store(this);
  // Installed before the program's thread starts, so that no event meets the system's own
  // handling, which would end the process with its units open.
  SetConsoleCtrlHandler(onControlEvent, TRUE);
}

void TerminalConsole::waitForClose() {
  bool byEvent = false;
  {
    std::unique_lock<std::mutex> lock(wakeMutex_);
    wake_.wait(lock, [this] { return closeRequested_ || closedByEvent_; });
    byEvent = closedByEvent_;
  }
  endProcess(byEvent);
}

void TerminalConsole::endProcess(bool closedByEvent) {
  runCloseHandler();
  int status = runStatus();
  if (status >= 0) exitProcessNow(static_cast<uint32_t>(status));
  // A close before the run has ended has no status of its own; it must not look like success.
  exitProcessNow(closedByEvent ? kConsoleClosedStatus : 1);
}

}  // namespace ari2xls
