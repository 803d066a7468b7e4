#include "console/win32_terminal_console.h"

#include <new>
#include <system_error>
#include <utility>

#include "console/message_box_text.h"
#include "console/program_base_name.h"
#include "console/quoted_name.h"
#include "console/system_error_description.h"
#include "console/unstarted_program_thread.h"
#include "console/win32_process_exit.h"
#include "console/win32_stream_handle.h"
#include "console/write_all.h"
#include "console/yes_no_answer.h"

namespace ari2xls {
namespace {

// The console that run() keeps, for the control handler; null before and outside run().
std::atomic<TerminalConsole*> runningConsole{nullptr};

BOOL WINAPI onControlEvent(DWORD event) {
  return TerminalConsole::takeControlEvent(event) ? TRUE : FALSE;
}

// A box as messageBoxText() lays it out, written piece by piece without any memory of its own.
void writeUnconvertedBox(int fd, std::string_view caption, std::string_view text,
                         std::string_view buttons) {
  writeAll(fd, caption);
  writeAll(fd, "\n");
  for (std::size_t crlf; (crlf = text.find("\r\n")) != std::string_view::npos;) {
    writeAll(fd, text.substr(0, crlf));
    text.remove_prefix(crlf + 1);
  }
  writeAll(fd, text);
  if (text.empty() || text.back() != '\n') writeAll(fd, "\n");
  writeAll(fd, buttons);
  writeAll(fd, "\n");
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

TerminalConsole::TerminalConsole(TerminalConsoleSetup setup)
    : setup_(std::move(setup)),
      converter_("CP932"),
      pathConverter_("CP" + std::to_string(GetACP())),
      reader_(setup_.inputFd) {}

uint32_t TerminalConsole::writeLine(std::string_view line) {
  // The line and its LF in one piece of memory that each thread keeps for its lines, so that a
  // line allocates nothing once the first as long has been written.
  thread_local std::string bytes;
  bytes.assign(line);
  bytes.push_back('\n');
  // One write and no buffer of our own: the line is on the screen before the next step.
  return writeAll(setup_.outputFd, bytes);
}

ReadLineStatus TerminalConsole::readLine(std::string& line, uint32_t* systemError) {
  // Typed on the console, the line is code page 932 already (a character it lacks has become
  // '?'); redirected, its bytes are the program's.
  return reader_.readLine(line, systemError);
}

void TerminalConsole::writeBox(std::string_view caption, std::string_view text,
                               std::string_view buttons) {
  // A box that cannot be shown has nowhere left to report it; the run goes on as if answered.
  try {
    writeAll(setup_.errorFd, messageBoxText(caption, text, buttons));
  } catch (const std::bad_alloc&) {
    writeUnconvertedBox(setup_.errorFd, caption, text, buttons);
  }
}

void TerminalConsole::showMessageBox(std::string_view caption, std::string_view text) {
  writeBox(caption, text, kOkButtons);
  // Only someone at a console can press Enter; a script's input is left for the dialogue.
  if (!isConsoleHandle(streamHandle(setup_.inputFd))) return;
  std::string ignored;
  uint32_t error = 0;
  reader_.readLine(ignored, &error);
}

void TerminalConsole::showHostPath(std::string_view fileName, std::string_view hostPath) {
  // Either name with a line end in it is quoted, so that the note stays one line.
  std::string line = "ari2xls: " + quotedName(fileName) + " is ";
  line.append(quotedName(hostPath));
  line.push_back('\n');
  writeAll(setup_.errorFd, line);
}

bool TerminalConsole::askYesNo(std::string_view caption, std::string_view text) {
  // A script that asked for quiet wants no question lines after a run that went well; after a
  // failure the question is asked as ever.
  if (setup_.quietEnd && runStatus_.load() == 0 && !isConsoleHandle(streamHandle(setup_.inputFd))) {
    requestClose();
  }
  writeBox(caption, text, kYesNoButtons);
  std::string answer;
  uint32_t error = 0;
  // With no input left nobody can answer, and nobody can close the console later either. A line
  // too long to be an answer is input without end as far as the question can tell.
  if (readLine(answer, &error) != ReadLineStatus::kLine) requestClose();
  return isYesAnswer(answer);
}

void TerminalConsole::setStatusWord(std::string_view) {
  // The status word is not shown: nothing of it may reach stdout or a pipe.
}

void TerminalConsole::markRunEnded(int status) { runStatus_.store(status); }

void TerminalConsole::closeConsole() { requestClose(); }

void TerminalConsole::requestClose() {
  if (!running_.load() || std::this_thread::get_id() == mainThread_) endProcess(false);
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

void TerminalConsole::keepOpen() {
  // Everything typed from now on has no reader; the end of stdin closes the console. A failed
  // read ends the input as well, since nothing more will come from it.
  std::string ignored;
  uint32_t error = 0;
  for (;;) {
    ReadLineStatus status = reader_.readLine(ignored, &error);
    if (status != ReadLineStatus::kLine && status != ReadLineStatus::kTooLong) break;
  }
  requestClose();
}

std::string TerminalConsole::programName() {
  // The path is in the ANSI code page; the program's texts are code page 932.
  return pathConverter_.fromHost(programBaseName(lastComponent(setup_.programPath)));
}

bool TerminalConsole::usesJapaneseTexts() { return setup_.japaneseTexts; }

std::string TerminalConsole::describeSystemError(uint32_t code) {
  // The system's text comes in code page 932 already.
  return systemErrorDescription(code);
}

void TerminalConsole::run(std::function<void()> program, std::function<void()> closeHandler) {
  closeHandler_ = std::move(closeHandler);
  mainThread_ = std::this_thread::get_id();
  running_.store(true);
  runningConsole.store(this);
  // Installed before the program's thread starts, so that no event meets the system's own
  // handling, which would end the process with its units open.
  SetConsoleCtrlHandler(onControlEvent, TRUE);
  try {
    std::thread([this, program = std::move(program)] {
      try {
        program();
      } catch (...) {
        // A failure the program could not even report (no memory left for its boxes): the run
        // has failed, and closing without a status of its own ends the process with status 1.
      }
      // The program ends the run through the console; a program that returns closes it.
      requestClose();
    }).detach();
  } catch (const std::system_error& error) {
    endForUnstartedProgramThread(setup_.errorFd, "ari2xls", error);
  }
  waitForClose();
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
  if (closeHandler_) {
    try {
      closeHandler_();
    } catch (...) {
      // The process ends here either way; a unit that fails to close cannot be reported any more.
    }
  }
  int status = runStatus_.load();
  if (status >= 0) exitProcessNow(static_cast<uint32_t>(status));
  // A close before the run has ended has no status of its own; it must not look like success.
  exitProcessNow(closedByEvent ? kConsoleClosedStatus : 1);
}

}  // namespace ari2xls
