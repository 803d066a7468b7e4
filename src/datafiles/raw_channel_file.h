#ifndef ARI2XLS_DATAFILES_RAW_CHANNEL_FILE_H_
#define ARI2XLS_DATAFILES_RAW_CHANNEL_FILE_H_

#include <string_view>

#include "datafiles/channel_tables.h"
#include "datafiles/raw_channel_reading.h"

namespace ari2xls {

class UnitTable;

/// Reads `<base>.ari` on unit 8: H1 to H4, then channels 1 to 64 of the first series into
/// column 1 and of the second series into column 2, as one free-form statement of 132 values.
/// Items that receive no value keep what they held. `last` is the reading before: where the file
/// holds the bytes it was read from, its values are taken; this reading is kept there in turn.
void readRawChannelFile(UnitTable& units, std::string_view name, HeaderWords& header,
                        ChannelTable& channels, RawChannelReading& last);

}  // namespace ari2xls

#endif  // ARI2XLS_DATAFILES_RAW_CHANNEL_FILE_H_
