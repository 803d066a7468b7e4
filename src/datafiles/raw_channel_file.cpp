#include "datafiles/raw_channel_file.h"

#include <cstddef>
#include <optional>
#include <string_view>

#include "recordio/free_form_reader.h"
#include "recordio/unit_table.h"

namespace ari2xls {

void readRawChannelFile(UnitTable& units, std::string_view name, HeaderWords& header,
                        ChannelTable& channels, RawChannelReading& last) {
  units.openUnit(kRawChannelUnit, name, OpenStatus::kOld);
  FreeFormReader reader(units);
  reader.startStatement(kRawChannelUnit);
  // The statement's first record is fetched: where the file came in one read, its bytes tell
  // whether the last reading's values are this one's.
  const FileUnit& unit = units.unit(kRawChannelUnit);
  if (std::optional<std::string_view> bytes = unit.bytesOfTheOneRead();
      bytes && last.recall(*bytes, header, channels)) {
    reader.finishStatement();
    units.closeUnit(kRawChannelUnit);
    return;
  }
  reader.readInt16(header.h1);
  reader.readInt16(header.h2);
  reader.readInt16(header.h3);
  reader.readInt16(header.h4);
  // Channels 1 to 64 of the first series, then of the second.
  reader.readReal32(channels.column(1));
  reader.readReal32(channels.column(2));
  // The values depend on the bytes alone where every item was given one and the reading needed
  // no more of the file than its one read.
  constexpr std::size_t kItems = 4 + 2 * kChannelCount;
  std::optional<std::string_view> bytes = unit.bytesOfTheOneRead();
  if (bytes && reader.itemsGiven() == kItems) {
    last.keep(*bytes, header, channels);
  } else {
    last.forget();
  }
  reader.finishStatement();
  units.closeUnit(kRawChannelUnit);
}

}  // namespace ari2xls
