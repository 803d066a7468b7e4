#include "driver/data_set_conversion.h"

#include <string>

#include "charset/code_page_932.h"
#include "datafiles/companion_file.h"
#include "datafiles/raw_channel_file.h"
#include "datafiles/reduced_table_file.h"
#include "driver/channel_reduction.h"
#include "driver/console_texts.h"
#include "driver/table_file_listener.h"
#include "recordio/fatal_io_error.h"
#include "recordio/fixed_text.h"
#include "recordio/free_form_writer.h"
#include "recordio/unit_table.h"

namespace ari2xls {

void DataSetConversion::startDataSet(const DataSetPlace& place) {
  // The files this data set reads are its inputs, which it never writes.
  units_.startDataSet(place);
}

void DataSetConversion::convert(DriverState& s) {
  for (int16_t row = 1; row <= ChannelTable::kRows; ++row) {
    for (int16_t col = 1; col <= ChannelTable::kCols; ++col) s.channels.at(row, col) = 0.0f;
  }

  buildDataSetNames(s.baseName, s.names);

  writeLine(kReadingFile, s.names.rawChannelFileName.view());
  refuseEscapingBaseName(s.names);
  readRawChannelFile(units_, s.names.rawChannelFileName.view(), s.header, s.channels, lastReading_);

  writeLine(kReadingFile, s.names.companionFileName.view());
  readCompanionFile(
      units_, s.names.companionFileName.view(), s.header,
      missingCompanion_ == MissingCompanion::kRefused ? OpenStatus::kOld : OpenStatus::kUnknown);

  // The second reading restores H1 to H3, which the companion file overwrote; H5 stays.
  writeLine(kReadingFileAgain, s.names.rawChannelFileName.view());
  readRawChannelFile(units_, s.names.rawChannelFileName.view(), s.header, s.channels, lastReading_);

  writeHeaderWords(s.header);

  reduceChannels(s.channels, s.reduced, s.minimum);

  writeLine(kWritingFile, s.names.tableFileName.view());
  writeReducedTableFile(units_, s.names.tableFileName.view(), s.reduced);
  if (listener_ != nullptr) {
    listener_->tableFileWritten(WrittenTable{s.names, s.header, s.minimum, s.reduced});
  }
}

void DataSetConversion::refuseEscapingBaseName(const DataSetNames& names) {
  // The base name becomes part of a path: a separator in it would reach outside the data
  // directory, and a NUL byte would end the name early for the host, so that the raw channel,
  // companion and table names could all be one file. Such a name is refused before any file is
  // touched, and shown as the host would see it, up to its first NUL.
  // The trail byte of a double-byte character (ソ is 83 5C) is no separator.
  std::string_view name = names.rawChannelFileName.view();
  std::string_view typed = name.substr(kDataDirectory.size());
  for (std::size_t i = 0; i < typed.size(); i += cp932CharacterLength(typed, i)) {
    if (typed[i] == '\\' || typed[i] == '/' || typed[i] == '\0') {
      raiseFatalError(kBadFileName, kRawChannelUnit,
                      std::string(trimBlanksAndNuls(name.substr(0, name.find('\0')))));
    }
  }
}

void DataSetConversion::writeLine(std::string_view text, std::string_view name) {
  if (lines_ == ConsoleLines::kShown) writeConsoleLine(units_, text, name);
}

void DataSetConversion::writeHeaderWords(const HeaderWords& header) {
  if (lines_ == ConsoleLines::kHidden) return;
  FreeFormWriter writer(units_);
  writer.startStatement(kConsoleOutputUnit);
  writer.writeInt16(header.h1);
  writer.writeInt16(header.h5);
  writer.writeInt16(header.h2);
  writer.writeInt16(header.h3);
  writer.finishStatement();
}

void writeConsoleLine(UnitTable& units, std::string_view text, std::string_view name) {
  FreeFormWriter writer(units);
  writer.startStatement(kConsoleOutputUnit);
  writer.writeText(text);
  writer.writeText(name);
  writer.finishStatement();
}

}  // namespace ari2xls
