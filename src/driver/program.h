#ifndef ARI2XLS_DRIVER_PROGRAM_H_
#define ARI2XLS_DRIVER_PROGRAM_H_

namespace ari2xls {

class HostConsole;
class TableFileListener;
class UnitTable;

/// The program's thread: the floating-point environment, the division check, then the
/// converter, telling `listener` (when there is one) of every table file written; a failure
/// anywhere is shown here and ends the run. Never returns.
[[noreturn]] void runProgram(HostConsole& console, UnitTable& units,
                             TableFileListener* listener = nullptr);

}  // namespace ari2xls

#endif  // ARI2XLS_DRIVER_PROGRAM_H_
