#ifndef ARI2XLS_DRIVER_PROGRAM_H_
#define ARI2XLS_DRIVER_PROGRAM_H_

#include "driver/data_set_conversion.h"

namespace ari2xls {

class ConversionContext;
class FileFacts;
class HostConsole;
class TableFileListener;
class UnitTable;

/// The program's thread: the floating-point environment, the division check, then the
/// converter, telling `listener` (when there is one) of every table file written and finding
/// each data set where `places` says; a failure anywhere is shown here, with the host file its
/// name stood for where `facts` is given, and ends the run. Never returns.
[[noreturn]] void runProgram(HostConsole& console, UnitTable& units,
                             TableFileListener* listener = nullptr, FileFacts* facts = nullptr,
                             PlaceOfNextDataSet places = {});
/// The program's thread over the units and file facts of `context`.
[[noreturn]] void runProgram(HostConsole& console, ConversionContext& context,
                             TableFileListener* listener, PlaceOfNextDataSet places);

}  // namespace ari2xls

#endif  // ARI2XLS_DRIVER_PROGRAM_H_
