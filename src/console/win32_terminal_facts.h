#ifndef ARI2XLS_CONSOLE_WIN32_TERMINAL_FACTS_H_
#define ARI2XLS_CONSOLE_WIN32_TERMINAL_FACTS_H_

#include "console/terminal_facts.h"

namespace ari2xls {

/// The facts of the console behind one of the process's standard streams. A console never
/// stops a process for writing to it, so every writer is in its foreground.
class Win32TerminalFacts : public TerminalFacts {
 public:
  /// The facts of the standard stream `standardStream` (0, 1 or 2).
  explicit Win32TerminalFacts(int standardStream) : stream_(standardStream) {}

  bool isTerminal() override;
  bool inForeground() override;
  bool passesBackgroundOutput() override;
  std::size_t columns() override;

 private:
  int stream_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_WIN32_TERMINAL_FACTS_H_
