#ifndef ARI2XLS_RECORDIO_END_OF_RUN_QUESTION_H_
#define ARI2XLS_RECORDIO_END_OF_RUN_QUESTION_H_

#include <string>
#include <string_view>

namespace ari2xls {

class HostConsole;

/// The texts of the console's status words and of the end-of-run question, in one language.
struct ConsoleTextSet {
  std::string_view running;
  std::string_view paused;
  std::string_view finished;
  std::string_view questionFirst;   ///< before the exit code
  std::string_view questionSecond;  ///< on the line after the exit code
};

/// English and Japanese (code page 932 bytes) sets.
const ConsoleTextSet& englishTextSet();
const ConsoleTextSet& japaneseTextSet();
/// The set the console uses.
const ConsoleTextSet& textSetOf(HostConsole& console);

/// Asks whether to close the console after the run ended with `exitCode`: Yes closes it after
/// 20 ms, No leaves it open. Never returns.
[[noreturn]] void askEndOfRunQuestion(HostConsole& console, int exitCode);

/// The question's text for `exitCode`.
std::string endOfRunQuestionText(const ConsoleTextSet& texts, int exitCode);

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_END_OF_RUN_QUESTION_H_
