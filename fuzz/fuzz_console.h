#ifndef ARI2XLS_FUZZ_FUZZ_CONSOLE_H_
#define ARI2XLS_FUZZ_FUZZ_CONSOLE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/host_console.h"

namespace ari2xls::fuzz {

/// Thrown where the console would end the process, so that a fuzz target gets control back.
struct ConsoleClosed {
  int status;  ///< the run's status as markRunEnded gave it, -1 when it was never given
};

/// A console for fuzz targets: typed lines come from a list, output lines are discarded, and of
/// each message box only the diagnostic number it shows is kept.
class FuzzConsole : public HostConsole {
 public:
  /// Types `typed`, one line a read, then ends the input; the end-of-run question gets `answerYes`.
  explicit FuzzConsole(std::vector<std::string_view> typed = {}, bool answerYes = false);

  uint32_t writeLine(std::string_view line) override;
  ReadLineStatus readLine(std::string& line, uint32_t* systemError) override;
  void showMessageBox(std::string_view caption, std::string_view text) override;
  bool askYesNo(std::string_view caption, std::string_view text) override;
  void setStatusWord(std::string_view word) override;
  void markRunEnded(int status) override;
  [[noreturn]] void closeConsole() override;
  [[noreturn]] void keepOpen() override;
  std::string programName() override;
  bool usesJapaneseTexts() override;
  std::string describeSystemError(uint32_t code) override;

  /// The number N of a box reading "kovan: severe (N): ...", -1 for any other text.
  static int diagnosticNumberOf(std::string_view text);

  /// The diagnostic number of each box shown, in order (-1 for a box that shows none).
  std::vector<int> diagnosticNumbers;
  /// Message boxes shown.
  int boxCount = 0;
  /// End-of-run questions asked.
  int questionCount = 0;
  /// The text of the last end-of-run question.
  std::string question;
  /// The run's status as markRunEnded gave it, -1 before.
  int runStatus = -1;

 private:
  std::vector<std::string_view> typed_;
  std::size_t next_ = 0;
  bool answerYes_;
};

}  // namespace ari2xls::fuzz

#endif  // ARI2XLS_FUZZ_FUZZ_CONSOLE_H_
