/*
 * Plays the user and the screen for a run: readLine hands out the prepared lines in order, and
 * what is shown is reduced to counters and a few kept values. Closing or keeping open throws
 * ConsoleClosed, so control unwinds to the caller. The exception carries runStatus, so
 * markRunEnded has to come first for the real status to arrive.
 */
#include "fuzz_console.h"

#include <utility>

namespace ari2xls::fuzz {

FuzzConsole::FuzzConsole(std::vector<std::string_view> typed, bool answerYes)
    : typed_(std::move(typed)), answerYes_(answerYes) {}

uint32_t FuzzConsole::writeLine(std::string_view) { return 0; }

// Once the list is used up, each further call reports the end of input again; the system error is
// left unset.
ReadLineStatus FuzzConsole::readLine(std::string& line, uint32_t*) {
  if (next_ == typed_.size()) return ReadLineStatus::kEndOfInput;
  line.assign(typed_[next_++]);
  return ReadLineStatus::kLine;
}

void FuzzConsole::showMessageBox(std::string_view, std::string_view text) {
  ++boxCount;
  diagnosticNumbers.push_back(diagnosticNumberOf(text));
}

bool FuzzConsole::askYesNo(std::string_view, std::string_view text) {
  ++questionCount;
  question.assign(text);
  return answerYes_;
}

void FuzzConsole::setStatusWord(std::string_view) {}

void FuzzConsole::markRunEnded(int status) { runStatus = status; }

void FuzzConsole::closeConsole() { throw ConsoleClosed{runStatus}; }

void FuzzConsole::keepOpen() { throw ConsoleClosed{runStatus}; }

std::string FuzzConsole::programName() { return "ari2xls"; }

bool FuzzConsole::usesJapaneseTexts() { return false; }

std::string FuzzConsole::describeSystemError(uint32_t code) {
  return "system error " + std::to_string(code);
}

int FuzzConsole::diagnosticNumberOf(std::string_view text) {
  constexpr std::string_view kPrefix = "kovan: severe (";
  if (!text.starts_with(kPrefix)) return -1;
  text.remove_prefix(kPrefix.size());
  std::size_t close = text.find("): ");
  // At most six characters may stand before the bracket, which keeps number below 1000000. For
  // "kovan: severe (24): x" the rest is "24): x", close is 2, and number goes 0, 2, 24.
  if (close == std::string_view::npos || close == 0 || close > 6) return -1;
  bool negative = text[0] == '-';
  int number = 0;
  for (std::size_t i = negative ? 1 : 0; i < close; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    number = number * 10 + (text[i] - '0');
  }
  return negative ? -number : number;
}

}  // namespace ari2xls::fuzz
