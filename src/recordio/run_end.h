#ifndef ARI2XLS_RECORDIO_RUN_END_H_
#define ARI2XLS_RECORDIO_RUN_END_H_

#include <cstdint>
#include <string_view>

#include "recordio/fatal_io_error.h"

namespace ari2xls {

class FileFacts;
class HostConsole;
class UnitTable;

/// The two ways a run ends: a fatal error, or the user's 0 at the continue prompt.
class RunEnd {
 public:
  /// The end of a run over `units`; `facts`, where given, tells which host file a diagnostic's
  /// file name stood for.
  RunEnd(HostConsole& console, UnitTable& units, FileFacts* facts = nullptr)
      : console_(console), units_(units), facts_(facts) {}

  /// Shows the failure (the system's description first when there is one, then the diagnostic
  /// with its traceback), closes all units and asks the end-of-run question with exit code 1.
  [[noreturn]] void reportFatalError(const FatalIoError& error);
  /// Shows a failure that ends neither the run nor the data set (`text`, then the system's
  /// description of `systemError` when there is one); the normal end then has exit code 1.
  void reportDataSetFailure(std::string_view text, uint32_t systemError);
  /// Closes all units and asks the end-of-run question with exit code 0, or 1 once a data set's
  /// failure has been reported; writes nothing.
  [[noreturn]] void endRun();

 private:
  /// Tells the user which host file the diagnostic's file name stood for, where it names one.
  void showHostPathOf(const FatalIoError& error);
  /// Closes every unit no statement holds, the first time only; a failure ends the run as fatal.
  void closeAllUnitsOnce();

  HostConsole& console_;
  UnitTable& units_;
  FileFacts* facts_;
  bool unitsClosed_ = false;
  bool dataSetFailed_ = false;
};

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_RUN_END_H_
