#include "workbook/part_crc.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>
#include <string>

namespace ari2xls {
namespace {

uint32_t zlibCrc(uint32_t crc, std::string_view text) {
  return static_cast<uint32_t>(
      crc32_z(crc, reinterpret_cast<const Bytef*>(text.data()), text.size()));
}

TEST(PartCrcTest, IsZlibsCrcWhateverTheLengthThePlaceAndTheCrcBefore) {
  std::mt19937 random(5);
  std::string bytes(70000, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  // Every length up to past four 64-byte rounds, then lengths a part's numbers have; from each
  // place in a 16-byte line, so that the loads meet every alignment; after no CRC and after one.
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length <= 300; ++length) lengths.push_back(length);
  for (std::size_t length : {1023, 1024, 1025, 8191, 20000, 65536}) lengths.push_back(length);
  for (std::size_t length : lengths) {
    for (std::size_t at = 0; at < 16; at += length < 300 ? 5 : 1) {
      const std::string_view text = std::string_view(bytes).substr(at, length);
      for (uint32_t before : {0u, 0xffffffffu, 0x1d2c3b4au}) {
        ASSERT_EQ(partCrc(before, text), zlibCrc(before, text))
            << "length " << length << " at " << at << " after " << before;
      }
    }
  }
}

}  // namespace
}  // namespace ari2xls
