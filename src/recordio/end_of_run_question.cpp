#include "recordio/end_of_run_question.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "console/host_console.h"

namespace ari2xls {
namespace {

constexpr ConsoleTextSet kEnglish = {
    "Running", "Paused", "Finished", "Program Terminated with exit code ", "Exit Window?",
};

// Code page 932 bytes; the readable text stands in the comment beside each.
constexpr ConsoleTextSet kJapanese = {
    // "実行中"
    "\x8e\xc0\x8d\x73\x92\x86",
    // "一時停止中"
    "\x88\xea\x8e\x9e\x92\xe2\x8e\x7e\x92\x86",
    // "終了"
    "\x8f\x49\x97\xb9",
    // "ﾌﾟﾛｸﾞﾗﾑは終了しました. 終了ｺｰﾄﾞ = "
    "\xcc\xdf\xdb\xb8\xde\xd7\xd1\x82\xcd\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb5\x82\xbd"
    ". \x8f\x49\x97\xb9\xba\xb0\xc4\xde = ",
    // "Marlow を終了しますか?"
    "Marlow \x82\xf0\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x82\xa9?",
};

// The pause before a Yes closes the console, so that the box is gone before the window.
constexpr std::chrono::milliseconds kCloseDelay{20};

}  // namespace

const ConsoleTextSet& englishTextSet() { return kEnglish; }

const ConsoleTextSet& japaneseTextSet() { return kJapanese; }

const ConsoleTextSet& textSetOf(HostConsole& console) {
  return console.usesJapaneseTexts() ? kJapanese : kEnglish;
}

std::string endOfRunQuestionText(const ConsoleTextSet& texts, int exitCode) {
  std::string text(texts.questionFirst);
  text += std::to_string(exitCode);
  text += '\n';
  text += texts.questionSecond;
  return text;
}

void askEndOfRunQuestion(HostConsole& console, int exitCode) {
  std::string text = endOfRunQuestionText(textSetOf(console), exitCode);
  if (console.askYesNo(console.programName(), text)) {
    std::this_thread::sleep_for(kCloseDelay);
    console.closeConsole();
  }
  console.keepOpen();
  // Both console calls end the program's part in the run; a console that came back would break
  // that contract.
  std::abort();
}

}  // namespace ari2xls
