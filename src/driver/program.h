#ifndef ARI2XLS_DRIVER_PROGRAM_H_
#define ARI2XLS_DRIVER_PROGRAM_H_

namespace ari2xls {

class HostConsole;
class UnitTable;

/// The program's thread: the floating-point environment, the division check, then the
/// converter; a failure anywhere is shown here and ends the run. Never returns.
[[noreturn]] void runProgram(HostConsole& console, UnitTable& units);

}  // namespace ari2xls

#endif  // ARI2XLS_DRIVER_PROGRAM_H_
