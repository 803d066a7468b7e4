#include "workbook/fixed_code_deflater.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ari2xls {
namespace {

// A deflate stream is read a bit at a time from the lowest bit of each byte up. A block starts
// with three bits (the last-block bit, then the block's type: 1 for the fixed codes, 0 stored);
// in a block of fixed codes every literal, length and distance is a code of a table the format
// itself fixes, written from the code's highest bit, each length and distance followed by its
// extra bits written from their lowest.

/// The farthest back a repeat reaches: deflate's window.
constexpr std::size_t kWindow = 32768;
/// The longest repeat deflate can tell.
constexpr std::size_t kLongest = 258;
/// The shortest repeat looked for: the four bytes one look compares.
constexpr std::size_t kShortest = 4;
/// What is added to a place kept in the table: past the window, so that 0 is no place.
constexpr std::size_t kPlaceOffset = kWindow + 1;

/// Bits as they are written, the first in the lowest bit, and how many.
struct Code {
  uint32_t bits = 0;
  uint32_t count = 0;
};

/// The `count` bits of `code` in the opposite order: a code is written from its highest bit.
constexpr uint32_t reversed(uint32_t code, uint32_t count) {
  uint32_t bits = 0;
  for (uint32_t i = 0; i < count; ++i) bits |= ((code >> i) & 1u) << (count - 1 - i);
  return bits;
}

/// The fixed code of literal or length symbol `symbol` (0 to 287).
constexpr Code fixedCode(uint32_t symbol) {
  if (symbol < 144) return {reversed(0x30 + symbol, 8), 8};
  if (symbol < 256) return {reversed(0x190 + symbol - 144, 9), 9};
  if (symbol < 280) return {reversed(symbol - 256, 7), 7};
  return {reversed(0xc0 + symbol - 280, 8), 8};
}

constexpr std::array<Code, 256> kLiteralCodes = [] {
  std::array<Code, 256> codes{};
  for (uint32_t c = 0; c < 256; ++c) codes[c] = fixedCode(c);
  return codes;
}();

constexpr uint32_t kEndOfBlock = 256;

/// For each length of a repeat (3 to 258), its symbol's code with the extra bits after it.
constexpr std::array<Code, kLongest + 1> kLengthCodes = [] {
  constexpr uint32_t kBase[28] = {3,  4,  5,  6,  7,  8,  9,  10, 11, 13,  15,  17,  19,  23,
                                  27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227};
  constexpr uint32_t kExtra[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                   2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
  std::array<Code, kLongest + 1> codes{};
  for (uint32_t s = 0; s < 28; ++s) {
    const Code code = fixedCode(257 + s);
    for (uint32_t extra = 0; extra < (1u << kExtra[s]); ++extra) {
      // 258 has a symbol of its own (285); the last symbol with extra bits stops short of it.
      const uint32_t length = kBase[s] + extra;
      if (length >= kLongest) break;
      codes[length] = {code.bits | extra << code.count, code.count + kExtra[s]};
    }
  }
  codes[kLongest] = fixedCode(285);
  return codes;
}();

/// The five-bit fixed codes of the distance symbols 0 to 29.
constexpr std::array<uint32_t, 30> kDistanceCodes = [] {
  std::array<uint32_t, 30> codes{};
  for (uint32_t s = 0; s < 30; ++s) codes[s] = reversed(s, 5);
  return codes;
}();

/// The code of distance `distance` (1 to 32768) with its extra bits after it, worked out. Symbols
/// 0 to 3 stand for 1 to 4; from there each pair of symbols covers twice the distances of the pair
/// before, the symbol's low bit telling which half, the extra bits where within it.
constexpr Code farDistanceCode(uint32_t distance) {
  const uint32_t d = distance - 1;
  if (d < 4) return {kDistanceCodes[d], 5};
  const auto top = static_cast<uint32_t>(std::bit_width(d)) - 1;
  const uint32_t extra = top - 1;
  const uint32_t symbol = 2 * top + ((d >> extra) & 1u);
  return {kDistanceCodes[symbol] | (d & ((1u << extra) - 1)) << 5, 5 + extra};
}

/// The codes of the distances up to 512, the most a sheet's repeats reach back: looked up.
constexpr uint32_t kNearDistances = 512;
constexpr std::array<Code, kNearDistances + 1> kNearDistanceCodes = [] {
  std::array<Code, kNearDistances + 1> codes{};
  for (uint32_t distance = 1; distance <= kNearDistances; ++distance) {
    codes[distance] = farDistanceCode(distance);
  }
  return codes;
}();

/// The code of distance `distance` (1 to 32768) with its extra bits after it.
Code distanceCode(uint32_t distance) {
  return distance <= kNearDistances ? kNearDistanceCodes[distance] : farDistanceCode(distance);
}

/// Writes codes one after the other from the lowest bit of each byte.
class BitWriter {
 public:
  explicit BitWriter(char* at) : at_(at) {}
  /// Writes `code` (at most 32 bits).
  void put(Code code) {
    bits_ |= static_cast<uint64_t>(code.bits) << count_;
    count_ += code.count;
    if (count_ >= 32) {
      storeBytes(4);
      bits_ >>= 32;
      count_ -= 32;
    }
  }
  /// Writes what is left up to the next byte, the rest of that byte zero: where the writing
  /// ended.
  char* finish() {
    storeBytes((count_ + 7) / 8);
    return at_;
  }

 private:
  void storeBytes(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) *at_++ = static_cast<char>(bits_ >> (8 * i));
  }

  char* at_;
  uint64_t bits_ = 0;
  uint32_t count_ = 0;
};

uint32_t load32(const char* at) {
  uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

uint64_t load64(const char* at) {
  uint64_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

/// How many bytes from `a` and `b` on are alike, at most `most`.
std::size_t alikeLength(const char* a, const char* b, std::size_t most) {
  std::size_t length = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time: the first that differs is the lowest of the difference.
    for (; length + 8 <= most; length += 8) {
      if (const uint64_t differ = load64(a + length) ^ load64(b + length); differ != 0) {
        return length + static_cast<std::size_t>(std::countr_zero(differ)) / 8;
      }
    }
  }
  while (length < most && a[length] == b[length]) ++length;
  return length;
}

}  // namespace

void FixedCodeDeflater::deflate(std::string_view text, std::size_t start, std::size_t end,
                                std::string& out, std::size_t& size) {
  if (stale_) {
    last_.fill(0);
    stale_ = false;
  }
  const std::size_t room = bound(end - start);
  if (out.size() - size < room) out.resize(2 * (size + room));
  char* const first = out.data() + size;
  BitWriter writer(first);
  // Not the last block; fixed codes.
  writer.put({0b010, 3});

  const char* const data = text.data();
  std::size_t at = start;
  if (end - start >= kShortest) {
    uint32_t* const last = last_.data();
    // Places are kept a window further on (kPlaceOffset), so that an empty entry, 0, stands
    // farther back than the window reaches and one test of the distance refuses it.
    for (const std::size_t lastProbe = end - kShortest; at <= lastProbe;) {
      const uint32_t four = load32(data + at);
      uint32_t& slot = last[(four * 2654435761u) >> (32 - kHashBits)];
      const auto distance = static_cast<uint32_t>(at + kPlaceOffset - slot);
      slot = static_cast<uint32_t>(at + kPlaceOffset);
      // Only a place before this one, within the window, whose four bytes are these.
      if (distance - 1 < kWindow && load32(data + at - distance) == four) {
        const std::size_t length =
            kShortest + alikeLength(data + at - distance + kShortest, data + at + kShortest,
                                    std::min(kLongest, end - at) - kShortest);
        writer.put(kLengthCodes[length]);
        writer.put(distanceCode(distance));
        // The places inside the repeat are not looked at: a workbook comes out a few dozen bytes
        // larger for two fifths less time.
        at += length;
      } else {
        writer.put(kLiteralCodes[static_cast<unsigned char>(data[at])]);
        ++at;
      }
    }
  }
  for (; at < end; ++at) writer.put(kLiteralCodes[static_cast<unsigned char>(data[at])]);
  writer.put(fixedCode(kEndOfBlock));
  // An empty stored block: its three bits, then, from the next byte, its length 0 and the
  // length's complement. The stretch ends on a byte, where the next one's first block begins.
  writer.put({0b000, 3});
  char* const tail = writer.finish();
  const char kEmptyStored[4] = {0, 0, static_cast<char>(0xff), static_cast<char>(0xff)};
  std::memcpy(tail, kEmptyStored, sizeof kEmptyStored);
  size += static_cast<std::size_t>(tail + sizeof kEmptyStored - first);
}

}  // namespace ari2xls
