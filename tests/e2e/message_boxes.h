#ifndef ARI2XLS_TESTS_E2E_MESSAGE_BOXES_H_
#define ARI2XLS_TESTS_E2E_MESSAGE_BOXES_H_

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace e2e {

/// One box as the converter writes it to stderr: caption line, text lines, buttons line.
struct MessageBox {
  std::string caption;             ///< the first line
  std::vector<std::string> text;   ///< the lines between caption and buttons
  std::string buttons;             ///< "[OK]" or "[y/N]"
  std::vector<std::string> notes;  ///< lines after the box: "ari2xls: NAME is HOSTPATH"
};

/// The boxes of a stderr capture, and whatever follows the last one.
struct StderrBoxes {
  std::vector<MessageBox> boxes;  ///< in the order written
  std::string trailing;           ///< bytes after the last buttons line
};

/// Splits stderr into boxes; a box ends at a line that is exactly "[OK]" or "[y/N]", and the
/// lines beginning with "ari2xls: " right after it are its notes.
StderrBoxes parseBoxes(const std::string& err);

/// What a fatal error must show on stderr.
struct FatalErrorReport {
  std::string diagnostic{};         ///< the expected diagnostic line (or its start, see below)
  bool diagnosticIsPrefix = false;  ///< compare only the start of the line
  std::vector<std::string> systemMessages{};  ///< accepted texts of a first box; empty: no box
  /// The host path the diagnostic's file stood for; any path when not given.
  std::optional<std::string> hostPath{};
  /// The diagnostic's file name stands for no host file, so no host path follows the box.
  bool noHostPath = false;
};

/// Checks stderr: an optional system-error box, the diagnostic box with its traceback, the line
/// naming the host path of the diagnostic's file (where it names a file), and the end-of-run
/// question with exit code 1, and nothing after it.
::testing::AssertionResult showsFatalError(const std::string& err, const FatalErrorReport& report);

}  // namespace e2e

#endif  // ARI2XLS_TESTS_E2E_MESSAGE_BOXES_H_
