#include "console/terminal_console_base.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "console/message_box_text.h"
#include "console/quoted_name.h"
#include "console/system_error_description.h"
#include "console/unstarted_program_thread.h"
#include "console/write_all.h"
#include "console/yes_no_answer.h"

namespace ari2xls {
namespace {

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

}  // namespace

TerminalConsoleBase::TerminalConsoleBase(const TerminalConsoleSetup& setup,
                                         std::string_view consoleCodeset)
    : setup_(setup), converter_(consoleCodeset), reader_(setup_.inputFd) {}

uint32_t TerminalConsoleBase::writeLine(std::string_view line) {
  // A line of the usual length that passes unchanged is put together with its LF on the stack:
  // one write, and no memory of its own.
  constexpr std::size_t kShortLine = 256;
  if (line.size() < kShortLine && converter_.passesThrough()) {
    char shortLine[kShortLine];
    if (!line.empty()) std::memcpy(shortLine, line.data(), line.size());
    shortLine[line.size()] = '\n';
    return writeAll(setup_.outputFd, std::string_view(shortLine, line.size() + 1));
  }
  // Any other line and its LF in one piece of memory that each thread keeps for its lines, so
  // that a line allocates nothing once the first as long has been written.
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

ReadLineStatus TerminalConsoleBase::readLine(std::string& line, uint32_t* systemError) {
  // Typed in a set that passes unchanged (a Windows console reads in code page 932 itself, a
  // character it lacks already '?'), the line is the program's bytes as it is.
  if (converter_.passesThrough()) return reader_.readLine(line, systemError);
  std::string typed;
  ReadLineStatus status = reader_.readLine(typed, systemError);
  // A typed character the code page lacks becomes '?', which no name or number may hold.
  if (status == ReadLineStatus::kLine) line = converter_.typedFromHost(typed);
  return status;
}

void TerminalConsoleBase::writeBox(std::string_view caption, std::string_view text,
                                   std::string_view buttons) {
  // A box that cannot be shown has nowhere left to report it; the run goes on as if answered.
  try {
    std::string box = messageBoxText(caption, text, buttons);
    if (!converter_.passesThrough()) box = converter_.toHost(box);
    writeAll(setup_.errorFd, box);
  } catch (const std::bad_alloc&) {
    // With no memory left for the box or its conversion it still goes out, its bytes as they are.
    writeUnconvertedBox(setup_.errorFd, caption, text, buttons);
  }
}

void TerminalConsoleBase::showMessageBox(std::string_view caption, std::string_view text) {
  writeBox(caption, text, kOkButtons);
  // Only someone at a terminal can press Enter; a script's input is left for the dialogue.
  if (!inputIsTyped()) return;
  std::string ignored;
  uint32_t error = 0;
  reader_.readLine(ignored, &error);
}

void TerminalConsoleBase::showHostPath(std::string_view fileName, std::string_view hostPath) {
  // The DOS name is the program's bytes; the host path is already the host's. Either one with a
  // line end in it is quoted, so that the note stays one line.
  std::string line = "ari2xls: " + quotedName(converter_.toHost(fileName)) + " is ";
  line.append(quotedName(hostPath));
  line.push_back('\n');
  writeAll(setup_.errorFd, line);
}

bool TerminalConsoleBase::askYesNo(std::string_view caption, std::string_view text) {
  // A script that asked for quiet wants no question lines after a run that went well; after a
  // failure the question is asked as ever.
  if (setup_.quietEnd && runStatus_.load() == 0 && !inputIsTyped()) close();
  writeBox(caption, text, kYesNoButtons);
  std::string answer;
  uint32_t error = 0;
  // With no input left nobody can answer, and nobody can close the console later either. A line
  // too long to be an answer is input without end as far as the question can tell: waiting for
  // the end of it could take for ever.
  if (readLine(answer, &error) != ReadLineStatus::kLine) close();
  return isYesAnswer(answer);
}

void TerminalConsoleBase::setStatusWord(std::string_view) {
  // The status word is not shown: nothing of it may reach stdout or a pipe, and a title escape on
  // stderr would land in every captured terminal session.
}

void TerminalConsoleBase::markRunEnded(int status) { runStatus_.store(status); }

void TerminalConsoleBase::closeConsole() { close(); }

void TerminalConsoleBase::close() {
  requestClose();
  // Never reached: requestClose() ends the process or waits for its end.
  std::abort();
}

void TerminalConsoleBase::keepOpen() {
  // Everything typed from now on has no reader; the end of stdin closes the console. A failed
  // read ends the input as well, since nothing more will come from it.
  std::string ignored;
  uint32_t error = 0;
  for (;;) {
    ReadLineStatus status = reader_.readLine(ignored, &error);
    if (status != ReadLineStatus::kLine && status != ReadLineStatus::kTooLong) break;
  }
  close();
}

bool TerminalConsoleBase::usesJapaneseTexts() { return setup_.japaneseTexts; }

std::string TerminalConsoleBase::describeSystemError(uint32_t code) {
  // The system's text is the host's (on Windows code page 932 already, which passes unchanged).
  std::string text = systemErrorDescription(code);
  return text.empty() ? text : converter_.fromHost(text);
}

void TerminalConsoleBase::run(std::function<void()> program, std::function<void()> closeHandler) {
  closeHandler_ = std::move(closeHandler);
  prepareRun();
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
      close();
    }).detach();
  } catch (const std::system_error& error) {
    endForUnstartedProgramThread(setup_.errorFd, "ari2xls", error);
  }
  waitForClose();
  // Never reached: waitForClose() ends the process.
  std::abort();
}

void TerminalConsoleBase::runCloseHandler() {
  if (!closeHandler_) return;
  try {
    closeHandler_();
  } catch (...) {
    // The process ends here either way; a unit that fails to close cannot be reported any more.
  }
}

}  // namespace ari2xls
