#ifndef ARI2XLS_DRIVER_DATA_SET_CONVERSION_H_
#define ARI2XLS_DRIVER_DATA_SET_CONVERSION_H_

#include <cstdint>
#include <functional>

#include "datafiles/channel_tables.h"
#include "datafiles/raw_channel_reading.h"
#include "driver/data_set_names.h"
#include "hostfs/data_set_place.h"

namespace ari2xls {

class TableFileListener;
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

/// Where the dialogue's next data set lies, asked as it starts; empty: where the drive map has
/// d:\data\map\.
using PlaceOfNextDataSet = std::function<DataSetPlace()>;

/// Whether a data set's steps write their console lines: the dialogue shows them, a batch does
/// not.
enum class ConsoleLines { kShown, kHidden };

/// What a data set's steps do with a missing companion file: the dialogue's open creates it
/// empty (and the read then fails), a batch's open refuses it, so that a batch never creates one
/// of the files it reads.
enum class MissingCompanion { kCreatedEmpty, kRefused };

/// One data set's steps, from the base name in the state to the written table file: the names,
/// the three readings, the header words, the reduction and the table. The dialogue's cycle and
/// the batch front end both run a data set through here, so the conversion exists once.
class DataSetConversion {
 public:
  /// The steps over `units`, telling `listener` (when there is one) of every table file written.
  DataSetConversion(UnitTable& units, ConsoleLines lines, TableFileListener* listener = nullptr,
                    MissingCompanion missingCompanion = MissingCompanion::kCreatedEmpty)
      : units_(units), lines_(lines), listener_(listener), missingCompanion_(missingCompanion) {}

  /// Starts a data set at `place`: the files the last one read are no longer its inputs, and
  /// its names resolve there. A batch looks at the data set's files between this and convert().
  void startDataSet(const DataSetPlace& place);
  /// Converts the data set started last, whose base name `state.baseName` holds, updating
  /// `state` as the cycle does; a failure ends the run (or, in a batch, the data set) where it
  /// is met. What the listener cannot write beside the finished table is raised as
  /// DataSetOutputFailure.
  void convert(DriverState& state);

 private:
  void writeLine(std::string_view text, std::string_view name);
  void writeHeaderWords(const HeaderWords& header);
  void refuseEscapingBaseName(const DataSetNames& names);

  UnitTable& units_;
  ConsoleLines lines_;
  TableFileListener* listener_;
  MissingCompanion missingCompanion_;
  RawChannelReading lastReading_;  // the raw channel file's reading before
};

/// Writes one console line of the texts `text` and `name` (the second may be empty).
void writeConsoleLine(UnitTable& units, std::string_view text, std::string_view name = {});

}  // namespace ari2xls

#endif  // ARI2XLS_DRIVER_DATA_SET_CONVERSION_H_
