#ifndef ARI2XLS_DRIVER_CONVERSION_DRIVER_H_
#define ARI2XLS_DRIVER_CONVERSION_DRIVER_H_

#include <cstdint>
#include <string_view>

#include "datafiles/channel_tables.h"
#include "driver/data_set_names.h"

namespace ari2xls {

class RunEnd;
class UnitTable;

/// Everything the converter knows about the data sets of a run: allocated once, zero at start,
/// kept from one cycle to the next unless a step overwrites it.
struct DriverState {
  BaseNameField baseName;
  DataSetNames names;
  HeaderWords header;
  ChannelTable channels;
  float minimum = 0.0f;
  ReducedTable reduced;
  int16_t answer = 0;
};

/// The converter's control flow: the banner once, then one data set per cycle until the user
/// answers 0. Checks nothing itself: every failure ends the run where it is met.
class ConversionDriver {
 public:
  ConversionDriver(UnitTable& units, RunEnd& runEnd) : units_(units), runEnd_(runEnd) {}

  /// Runs the converter; ends through endRun or a fatal error, never returns.
  [[noreturn]] void run();

  const DriverState& state() const { return state_; }

 private:
  void writeBanner();
  void convertDataSet();
  void writeLine(std::string_view text);
  void writeLine(std::string_view text, std::string_view name);
  void refuseEscapingBaseName();

  UnitTable& units_;
  RunEnd& runEnd_;
  DriverState state_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_DRIVER_CONVERSION_DRIVER_H_
