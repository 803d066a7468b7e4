#ifndef ARI2XLS_DATAFILES_RAW_CHANNEL_READING_H_
#define ARI2XLS_DATAFILES_RAW_CHANNEL_READING_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "datafiles/channel_tables.h"

namespace ari2xls {

/// The values a reading of a raw channel file gave every one of its items, kept with the bytes
/// they were read from. Each data set reads its raw channel file twice; where the second
/// reading finds the same bytes, converting them again would give the same values, so they are
/// taken from here. Only a reading that gave each item a value is kept: one that left an item
/// unchanged depends on what the item held before, not on the bytes alone.
class RawChannelReading {
 public:
  /// Stores the header words H1 to H4 and columns 1 and 2 of `channels` as the values read
  /// from `bytes`.
  void keep(std::string_view bytes, const HeaderWords& header, const ChannelTable& channels);
  /// Forgets what keep() stored.
  void forget() { kept_ = false; }
  /// Gives H1 to H4 and columns 1 and 2 the values kept for `bytes`; false, with nothing
  /// changed, when none are kept for them.
  bool recall(std::string_view bytes, HeaderWords& header, ChannelTable& channels) const;

 private:
  bool kept_ = false;
  std::string bytes_;  // keeps its room from one data set to the next
  std::array<int16_t, 4> words_{};
  std::array<float, 2 * kChannelCount> values_{};
};

}  // namespace ari2xls

#endif  // ARI2XLS_DATAFILES_RAW_CHANNEL_READING_H_
