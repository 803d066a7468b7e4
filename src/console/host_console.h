#ifndef ARI2XLS_CONSOLE_HOST_CONSOLE_H_
#define ARI2XLS_CONSOLE_HOST_CONSOLE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace ari2xls {

/// Outcome of waiting for a typed line; kTooLong is a line beyond the console's bound.
enum class ReadLineStatus { kLine, kEndOfInput, kError, kTooLong };

/// The text console the program runs in. All texts crossing this interface are the program's
/// own bytes (code page 932); converting them for the host is the console's business.
class HostConsole {
 public:
  virtual ~HostConsole() = default;

  /// Shows one output line (no line end in `line`): 0, or the system error code of the failure.
  virtual uint32_t writeLine(std::string_view line) = 0;
  /// Waits for the next typed line, its line end removed. On kError, *systemError says why. A
  /// line longer than the console's bound is kTooLong, and the next call starts after it.
  virtual ReadLineStatus readLine(std::string& line, uint32_t* systemError) = 0;

  /// A modal message box with an error icon and one OK button.
  virtual void showMessageBox(std::string_view caption, std::string_view text) = 0;
  /// Tells the user, after the box whose diagnostic named the file `fileName`, which host file
  /// that name stood for (`hostPath`, in the host's character set).
  virtual void showHostPath(std::string_view /*fileName*/, std::string_view /*hostPath*/) {}
  /// A modal Yes/No question, No the default: true for Yes.
  virtual bool askYesNo(std::string_view caption, std::string_view text) = 0;
  /// Sets the status word (Running, Paused, Finished in the console's text set).
  virtual void setStatusWord(std::string_view word) = 0;

  /// The run has ended with `status` (0 normal, 1 after a fatal error); from now on closing the
  /// console ends the process with that status.
  virtual void markRunEnded(int status) = 0;
  /// Closes the console: every unit no statement holds is closed and the process ends.
  [[noreturn]] virtual void closeConsole() = 0;
  /// Leaves the console open with everything written to it until the user closes it.
  [[noreturn]] virtual void keepOpen() = 0;

  /// The base name of the program's executable, "Marlow" when it cannot be found.
  virtual std::string programName() = 0;
  /// True when the status words and the end-of-run question are to be in Japanese.
  virtual bool usesJapaneseTexts() = 0;
  /// The system's own description of an error code; empty when it has none.
  virtual std::string describeSystemError(uint32_t code) = 0;
};

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_HOST_CONSOLE_H_
