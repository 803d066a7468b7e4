#ifndef ARI2XLS_CONSOLE_POSIX_TERMINAL_FACTS_H_
#define ARI2XLS_CONSOLE_POSIX_TERMINAL_FACTS_H_

#include "console/terminal_facts.h"

namespace ari2xls {

/// The facts of the terminal on a file descriptor, which it does not own.
class PosixTerminalFacts : public TerminalFacts {
 public:
  /// The facts of whatever `fd` refers to.
  explicit PosixTerminalFacts(int fd) : fd_(fd) {}

  bool isTerminal() override;
  bool inForeground() override;
  bool passesBackgroundOutput() override;
  std::size_t columns() override;

 private:
  int fd_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_CONSOLE_POSIX_TERMINAL_FACTS_H_
