#ifndef ARI2XLS_CONSOLE_TERMINAL_FACTS_H_
#define ARI2XLS_CONSOLE_TERMINAL_FACTS_H_

#include <cstddef>

namespace ari2xls {

/// What the host says about the terminal behind one output stream, asked afresh at each call:
/// a job may move between foreground and background and a window may change its width while the
/// process runs.
class TerminalFacts {
 public:
  virtual ~TerminalFacts() = default;

  /// Whether the stream is a terminal at all.
  virtual bool isTerminal() = 0;
  /// Whether writing to the terminal can never stop the process: the process is in the
  /// terminal's foreground, or the terminal is not its controlling one (only that one stops a
  /// background writer).
  virtual bool inForeground() = 0;
  /// Whether the terminal lets the output of background processes through rather than stopping
  /// them.
  virtual bool passesBackgroundOutput() = 0;
  /// The terminal's width in columns; 0 where it does not say.
  virtual std::size_t columns() = 0;
};

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_TERMINAL_FACTS_H_
