#ifndef ARI2XLS_WORKBOOK_PART_CRC_H_
#define ARI2XLS_WORKBOOK_PART_CRC_H_

#include <cstdint>
#include <string_view>

namespace ari2xls {

/// The CRC-32 of the text that `crc` is the CRC-32 of, with `text` after it (0 for none before),
/// as a ZIP archive holds it for each file: zlib's crc32_z, with 16 bytes at a time folded by the
/// processor's carry-less multiply where it has one, a fourth of zlib's time for a part's numbers.
uint32_t partCrc(uint32_t crc, std::string_view text);

}  // namespace ari2xls

#endif  // ARI2XLS_WORKBOOK_PART_CRC_H_
