/*
 * Stands in for the real console in tests: input comes from a prepared list, output goes into
 * public vectors, and public switches choose answers, language and failures. The end of a run is
 * split in two, as markRunEnded() stores the status and closeConsole() or keepOpen() then throws
 * it to the test.
 */
#ifndef ARI2XLS_TESTS_SUPPORT_FAKE_CONSOLE_H_
#define ARI2XLS_TESTS_SUPPORT_FAKE_CONSOLE_H_

#include <deque>
#include <string>
#include <vector>

#include "console/host_console.h"

namespace ari2xls::testing {

/// Thrown by FakeConsole when the program would end the process.
struct ConsoleClosed {
  int status;
};

/// A console that takes its typed lines from a list and records everything shown.
class FakeConsole : public HostConsole {
 public:
  explicit FakeConsole(std::vector<std::string> typed = {}) : typed_(typed.begin(), typed.end()) {}

  uint32_t writeLine(std::string_view line) override {
    // A failing write records nothing, so lines holds only what was really accepted.
    if (failWrites != 0) return failWrites;
    lines.emplace_back(line);
    return 0;
  }
  ReadLineStatus readLine(std::string& line, uint32_t* systemError) override {
    // The failure takes precedence over typed lines still waiting, and consumes none.
    if (failReads != 0) {
      *systemError = failReads;
      return ReadLineStatus::kError;
    }
    if (typed_.empty()) return ReadLineStatus::kEndOfInput;
    line = typed_.front();
    typed_.pop_front();
    return ReadLineStatus::kLine;
  }
  void showMessageBox(std::string_view caption, std::string_view text) override {
    boxes.push_back(std::string(caption) + "|" + std::string(text));
  }
  bool askYesNo(std::string_view caption, std::string_view text) override {
    questions.push_back(std::string(caption) + "|" + std::string(text));
    return answerYes;
  }
  void setStatusWord(std::string_view word) override { statusWords.emplace_back(word); }
  void markRunEnded(int status) override { runStatus = status; }
  // Throwing keeps the promise not to return while letting the test go on.
  [[noreturn]] void closeConsole() override { throw ConsoleClosed{runStatus}; }
  [[noreturn]] void keepOpen() override {
    // The sole trace that tells this ending from closeConsole().
    keptOpen = true;
    throw ConsoleClosed{runStatus};
  }
  std::string programName() override { return "ari2xls"; }
  bool usesJapaneseTexts() override { return japanese; }
  std::string describeSystemError(uint32_t code) override {
    return "system error " + std::to_string(code);
  }

  std::vector<std::string> lines;
  std::vector<std::string> boxes;
  std::vector<std::string> questions;
  std::vector<std::string> statusWords;
  // Stays -1 until markRunEnded() is called, so a console closed without it is noticed.
  int runStatus = -1;
  bool keptOpen = false;
  bool answerYes = true;
  bool japanese = false;
  uint32_t failWrites = 0;
  uint32_t failReads = 0;

 private:
  std::deque<std::string> typed_;
};

}  // namespace ari2xls::testing

#endif  // ARI2XLS_TESTS_SUPPORT_FAKE_CONSOLE_H_
