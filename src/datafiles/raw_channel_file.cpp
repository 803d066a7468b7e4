#include "datafiles/raw_channel_file.h"

#include "recordio/free_form_reader.h"
#include "recordio/unit_table.h"

namespace ari2xls {

void readRawChannelFile(UnitTable& units, std::string_view name, HeaderWords& header,
                        ChannelTable& channels) {
  units.openUnit(kRawChannelUnit, name, OpenStatus::kOld);
  FreeFormReader reader(units);
  reader.startStatement(kRawChannelUnit);
  reader.readInt16(header.h1);
  reader.readInt16(header.h2);
  reader.readInt16(header.h3);
  reader.readInt16(header.h4);
  // Channels 1 to 64 of the first series, then of the second.
  reader.readReal32(channels.column(1));
  reader.readReal32(channels.column(2));
  reader.finishStatement();
  units.closeUnit(kRawChannelUnit);
}

}  // namespace ari2xls
