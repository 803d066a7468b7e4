/*
 * Supplies the console that a UnitTable needs, with fixed answers and no state, so its calls need
 * no order; a request to close the console or keep it open ends the process.
 */
#ifndef ARI2XLS_BENCH_NULL_CONSOLE_H_
#define ARI2XLS_BENCH_NULL_CONSOLE_H_

#include <cstdlib>
#include <string>
#include <string_view>

#include "console/host_console.h"

namespace ari2xls::bench {

/// A console that drops every line and has no input: the benchmarks touch file units only.
class NullConsole : public HostConsole {
 public:
  uint32_t writeLine(std::string_view) override { return 0; }
  // Leaves both output arguments untouched, so the caller must go by the status alone.
  ReadLineStatus readLine(std::string&, uint32_t*) override { return ReadLineStatus::kEndOfInput; }
  void showMessageBox(std::string_view, std::string_view) override {}
  bool askYesNo(std::string_view, std::string_view) override { return false; }
  void setStatusWord(std::string_view) override {}
  void markRunEnded(int) override {}
  // A [[noreturn]] function that returned would be undefined behaviour, so this aborts.
  [[noreturn]] void closeConsole() override { std::abort(); }
  [[noreturn]] void keepOpen() override { std::abort(); }
  std::string programName() override { return "ari2xls_benchmarks"; }
  bool usesJapaneseTexts() override { return false; }
  std::string describeSystemError(uint32_t) override { return {}; }
};

}  // namespace ari2xls::bench

#endif  // ARI2XLS_BENCH_NULL_CONSOLE_H_
