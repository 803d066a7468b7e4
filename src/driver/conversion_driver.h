#ifndef ARI2XLS_DRIVER_CONVERSION_DRIVER_H_
#define ARI2XLS_DRIVER_CONVERSION_DRIVER_H_

#include <utility>

#include "driver/data_set_conversion.h"

namespace ari2xls {

class RunEnd;
class TableFileListener;
class UnitTable;

/// The converter's dialogue: the banner once, then one data set per cycle until the user
/// answers 0. Checks nothing itself: every failure ends the run where it is met.
class ConversionDriver {
 public:
  /// A dialogue over `units` that tells `listener`, when there is one, of every table file, and
  /// converts each data set where `places` says as it starts.
  ConversionDriver(UnitTable& units, RunEnd& runEnd, TableFileListener* listener = nullptr,
                   PlaceOfNextDataSet places = {})
      : units_(units),
        runEnd_(runEnd),
        conversion_(units, ConsoleLines::kShown, listener),
        places_(std::move(places)) {}

  /// Runs the converter; ends through endRun or a fatal error, never returns.
  [[noreturn]] void run();

  const DriverState& state() const { return state_; }

 private:
  void writeBanner();
  void runCycle();

  UnitTable& units_;
  RunEnd& runEnd_;
  DataSetConversion conversion_;
  PlaceOfNextDataSet places_;
  DriverState state_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_DRIVER_CONVERSION_DRIVER_H_
