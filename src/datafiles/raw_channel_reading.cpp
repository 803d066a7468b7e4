/*
 * Holds one reading as a one-entry cache: keep() replaces it, and recall() hands it back only for
 * byte-identical input.
 */
#include "datafiles/raw_channel_reading.h"

#include <new>

namespace ari2xls {

void RawChannelReading::keep(std::string_view bytes, const HeaderWords& header,
                             const ChannelTable& channels) {
  // Stays false until bytes, words and values all belong to the same reading; an early return
  // leaves nothing to recall.
  kept_ = false;
  try {
    bytes_.assign(bytes);
  } catch (const std::bad_alloc&) {
    // Without room for the bytes the next reading converts them again, as it always may.
    return;
  }
  words_ = {header.h1, header.h2, header.h3, header.h4};
  for (int col = 1; col <= 2; ++col) {
    const StridedItems<const float> column = channels.column(col);
    // Column 1 starts at index 0, column 2 at 64.
    float* const kept = &values_[static_cast<std::size_t>((col - 1) * kChannelCount)];
    for (std::size_t row = 0; row < column.count; ++row) kept[row] = column[row];
  }
  kept_ = true;
}

bool RawChannelReading::recall(std::string_view bytes, HeaderWords& header,
                               ChannelTable& channels) const {
  if (!kept_ || bytes != bytes_) return false;
  // header.h5 and column 3 keep what the caller had, since keep() stores neither.
  header.h1 = words_[0];
  header.h2 = words_[1];
  header.h3 = words_[2];
  header.h4 = words_[3];
  for (int col = 1; col <= 2; ++col) {
    const StridedItems<float> column = channels.column(col);
    const float* const kept = &values_[static_cast<std::size_t>((col - 1) * kChannelCount)];
    for (std::size_t row = 0; row < column.count; ++row) column[row] = kept[row];
  }
  return true;
}

}  // namespace ari2xls
