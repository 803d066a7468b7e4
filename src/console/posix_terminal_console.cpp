#include "console/posix_terminal_console.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "console/die_of_signal.h"
#include "console/message_box_text.h"
#include "console/program_base_name.h"
#include "console/quoted_name.h"
#include "console/system_error_description.h"
#include "console/unstarted_program_thread.h"
#include "console/write_all.h"
#include "console/yes_no_answer.h"

namespace ari2xls {
namespace {

// The signals that close the console: the terminal hung up, Ctrl-C, a plain kill.
constexpr int kCloseSignals[] = {SIGHUP, SIGINT, SIGTERM};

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

sigset_t consoleSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kCloseSignals) sigaddset(&set, signal);
  sigaddset(&set, TerminalConsole::kWakeSignal);
  return set;
}

[[noreturn]] void blockForever() {
  // Every signal this thread could wake for is blocked; the process ends from the main thread.
  for (;;) ::pause();
}

}  // namespace

TerminalConsole::TerminalConsole(TerminalConsoleSetup setup)
    : setup_(std::move(setup)), converter_(setup_.hostCodeset), reader_(setup_.inputFd) {}

uint32_t TerminalConsole::writeLine(std::string_view line) {
  // The line and its LF in one piece of memory that each thread keeps for its lines, so that a
  // line allocates nothing once the first as long has been written.
  thread_local std::string bytes;
  if (converter_.passesThrough()) {
    bytes.assign(line);
  } else {
    bytes = converter_.toHost(line);
  }
  bytes.push_back('\n');
  // One write and no buffer of our own: the line is on the screen before the next step.
  return writeAll(setup_.outputFd, bytes);
}

ReadLineStatus TerminalConsole::readLine(std::string& line, uint32_t* systemError) {
  std::string typed;
  ReadLineStatus status = reader_.readLine(typed, systemError);
  // A typed character the code page lacks becomes '?', which no name or number may hold.
  if (status == ReadLineStatus::kLine) line = converter_.typedFromHost(typed);
  return status;
}

void TerminalConsole::writeBox(std::string_view caption, std::string_view text,
                               std::string_view buttons) {
  // A box that cannot be shown has nowhere left to report it; the run goes on as if answered.
  try {
    writeAll(setup_.errorFd, converter_.toHost(messageBoxText(caption, text, buttons)));
  } catch (const std::bad_alloc&) {
    // With no memory left for the conversion the box still goes out, its bytes as they are.
    writeUnconvertedBox(setup_.errorFd, caption, text, buttons);
  }
}

void TerminalConsole::showMessageBox(std::string_view caption, std::string_view text) {
  writeBox(caption, text, kOkButtons);
  // Only someone at a terminal can press Enter; a script's input is left for the dialogue.
  if (::isatty(setup_.inputFd) != 1) return;
  std::string ignored;
  uint32_t error = 0;
  reader_.readLine(ignored, &error);
}

void TerminalConsole::showHostPath(std::string_view fileName, std::string_view hostPath) {
  // The DOS name is the program's bytes; the host path is already the host's. Either one with a
  // line end in it is quoted, so that the note stays one line.
  std::string line = "ari2xls: " + quotedName(converter_.toHost(fileName)) + " is ";
  line.append(quotedName(hostPath));
  line.push_back('\n');
  writeAll(setup_.errorFd, line);
}

bool TerminalConsole::askYesNo(std::string_view caption, std::string_view text) {
  // A script that asked for quiet wants no question lines after a run that went well; after a
  // failure the question is asked as ever.
  if (setup_.quietEnd && runStatus_.load() == 0 && ::isatty(setup_.inputFd) != 1) requestClose();
  writeBox(caption, text, kYesNoButtons);
  std::string answer;
  uint32_t error = 0;
  // With no input left nobody can answer, and nobody can close the console later either. A line
  // too long to be an answer is input without end as far as the question can tell: waiting for
  // the end of it could take for ever.
  if (readLine(answer, &error) != ReadLineStatus::kLine) requestClose();
  return isYesAnswer(answer);
}

void TerminalConsole::setStatusWord(std::string_view) {
  // The status word is not shown: nothing of it may reach stdout or a pipe, and a title escape on
  // stderr would land in every captured terminal session.
}

void TerminalConsole::markRunEnded(int status) { runStatus_.store(status); }

void TerminalConsole::closeConsole() { requestClose(); }

void TerminalConsole::requestClose() {
  if (!running_.load()) endProcess(0);
  if (pthread_equal(pthread_self(), mainThread_)) endProcess(0);
  closeRequested_.store(true);
  pthread_kill(mainThread_, kWakeSignal);
  blockForever();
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
  // The path is in the host's character set; the program's texts are code page 932.
  return converter_.fromHost(programBaseName(setup_.programPath));
}

bool TerminalConsole::usesJapaneseTexts() { return setup_.japaneseTexts; }

std::string TerminalConsole::describeSystemError(uint32_t code) {
  std::string text = systemErrorDescription(code);
  return text.empty() ? text : converter_.fromHost(text);
}

void TerminalConsole::run(std::function<void()> program, std::function<void()> closeHandler) {
  closeHandler_ = std::move(closeHandler);
  // A closed pipe on stdout is a failed write (EPIPE), and a file grown to the file-size limit
  // a failed write (EFBIG), not the end of the process.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  // Blocked before the program's thread starts, so that it inherits the mask and every console
  // signal reaches the main thread's wait.
  sigset_t set = consoleSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  mainThread_ = pthread_self();
  running_.store(true);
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
  sigset_t set = consoleSignals();
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    if (signal == kWakeSignal) {
      // A wake signal sent from outside is not a close.
      if (closeRequested_.load()) endProcess(0);
      continue;
    }
    endProcess(signal);
  }
}

void TerminalConsole::endProcess(int signal) {
  if (closeHandler_) {
    try {
      closeHandler_();
    } catch (...) {
      // The process ends here either way; a unit that fails to close cannot be reported any more.
    }
  }
  int status = runStatus_.load();
  if (signal == 0 || status >= 0) {
    // A close before the run has ended has no status of its own; it must not look like success.
    ::_exit(status >= 0 ? status : 1);
  }
  // The run was still going: end by the signal itself, so the caller sees 128 + N.
  dieOfSignal(signal);
}

}  // namespace ari2xls
