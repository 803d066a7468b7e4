#ifndef ARI2XLS_RECORDIO_REAL_TOKEN_H_
#define ARI2XLS_RECORDIO_REAL_TOKEN_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "recordio/numeric_characters.h"

namespace ari2xls {

// A real token is an optional sign, digits with at most one period, and an optional exponent:
// a letter E, D or Q (either case) followed by an optional sign and digits, the letter alone
// meaning exponent 0, or a sign directly followed by digits. Digits without a period are a
// whole number. Every other form is not a number.

/// The single-precision number nearest to `token`, ties to even; values below the normal range
/// become denormals or a zero of the token's sign. Empty when `token` is not a real token or
/// its magnitude lies beyond the largest float.
std::optional<float> realTokenToFloat(std::string_view token);

/// The double-precision number nearest to `token`, with the same rules as realTokenToFloat.
std::optional<double> realTokenToDouble(std::string_view token);

/// A plain decimal token, the form most values are written in: an optional sign and at least
/// one digit, with at most one period and no exponent.
struct PlainDecimal {
  uint64_t digits = 0;     ///< the digits read as one integer, the period left out
  int fractionDigits = 0;  ///< how many of them stand after the period
  bool period = false;     ///< the token has a period
  bool negative = false;   ///< the sign is a minus
};

/// The length of the plain decimal of at most 18 digits that `bytes` begins with, its value
/// stored in `value`; 0 when `bytes` begins with no such token (it may still begin with a longer
/// one, or with a real token of another form). The token may be followed by anything.
inline std::size_t scanPlainDecimal(std::string_view bytes, PlainDecimal& value) {
  constexpr std::size_t kMaxDigits = 18;  // so that the digits fit in 64 bits
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  bool negative = false;
  if (p < end && isSign(*p)) negative = *p++ == '-';
  // The digits before the period and those after it, each run in one tight loop; more than
  // kMaxDigits of them may wrap `digits`, but the token is then refused.
  uint64_t digits = 0;
  const char* start = p;
  for (; p < end && isDigit(*p); ++p) digits = digits * 10 + static_cast<uint64_t>(*p - '0');
  std::size_t count = static_cast<std::size_t>(p - start);
  const bool period = p < end && *p == '.';
  std::size_t fraction = 0;
  if (period) {
    start = ++p;
    for (; p < end && isDigit(*p); ++p) digits = digits * 10 + static_cast<uint64_t>(*p - '0');
    fraction = static_cast<std::size_t>(p - start);
    count += fraction;
  }
  if (count == 0 || count > kMaxDigits) return 0;
  value.digits = digits;
  value.fractionDigits = static_cast<int>(fraction);
  value.period = period;
  value.negative = negative;
  return static_cast<std::size_t>(p - bytes.data());
}

/// What scanShortPlainDecimal reads: eight bytes, whatever the token's length.
inline constexpr std::size_t kShortScanBytes = 8;

/// scanPlainDecimal of the eight bytes at `p` (all of which must be readable) where the token
/// is followed by a byte among them: its length and value. 0 when there is no plain decimal,
/// or when the token, or what may be one, reaches past them (scanPlainDecimal then decides).
/// The bytes are taken apart all at once rather than one by one, for the short values most
/// files hold.
inline std::size_t scanShortPlainDecimal(const char* p, PlainDecimal& value) {
  if constexpr (std::endian::native != std::endian::little) return 0;
  uint64_t bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  const unsigned char first = static_cast<unsigned char>(bytes);
  // A sign is shifted out; the zero byte shifted in is no digit, and never taken for the
  // token's end (which must lie in the eight bytes). Positions below are counted in bits, eight
  // to a byte.
  const bool negative = first == '-';
  const unsigned signBits = negative || first == '+' ? 8 : 0;
  bytes >>= signBits;
  constexpr uint64_t kOnes = 0x0101010101010101;
  // Each digit becomes its value; a byte whose value is then above 9 was no digit: adding 118
  // sets its high bit, or it had one. Only such a byte can carry into the one after it, whose
  // flag is then wrong, but the flags used are those of the first byte that is no digit and of
  // the first after a period, and neither a digit nor a period carries.
  const uint64_t values = bytes ^ (kOnes * '0');
  const uint64_t others = ((values + kOnes * (0x80 - 10)) | values) & (kOnes * 0x80);
  if (others == 0) return 0;
  // The first byte that is no digit, and, after a period there, the next one: the token's end.
  const unsigned stop = static_cast<unsigned>(std::countr_zero(others)) - 7;
  const bool period = static_cast<unsigned char>(bytes >> stop) == '.';
  const unsigned end =
      period ? static_cast<unsigned>(std::countr_zero(others & (others - 1))) - 7 : stop;
  const unsigned countBits = period ? end - 8 : stop;
  // With no byte after the period that is no digit, `end` is 57: past every byte too.
  if (countBits == 0 || end + signBits > 56) return 0;
  // The digits after the first stop move down onto it, so that a period drops out; without
  // one, only bytes beyond the digits move. Shifted up, the first digit being the lowest byte,
  // zero bytes lead the digits and the bytes after them fall away; then pairs, quadruples and
  // the eight are combined, each step one multiplication: the lane above a lane, times the
  // lane's weight, is added to it and the sum moves down onto the lane (no sum reaches the
  // lane's next multiple of 256, 65536 or 2^32).
  const uint64_t before = (uint64_t{1} << stop) - 1;
  uint64_t digits = (values & before) | ((values >> 8) & ~before);
  if (countBits <= 32) {
    // At most four digits, as most values have: they fit in half the width, where the pairs
    // and the quadruple are all there is to combine.
    uint32_t low = static_cast<uint32_t>(digits) << (32 - countBits);
    low = (low * (10 * 0x100 + 1)) >> 8;
    low = ((low & 0x00FF00FF) * (100 * 0x10000 + 1)) >> 16;
    value.digits = low;
  } else {
    digits <<= 64 - countBits;
    digits = (digits * (10 * 0x100 + 1)) >> 8;
    digits = ((digits & 0x00FF00FF00FF00FF) * (100 * 0x10000 + 1)) >> 16;
    digits = ((digits & 0x0000FFFF0000FFFF) * ((uint64_t{10000} << 32) + 1)) >> 32;
    value.digits = digits;
  }
  value.fractionDigits = static_cast<int>((countBits - stop) / 8);
  value.period = period;
  value.negative = negative;
  return (signBits + end) / 8;
}

/// realTokenToFloat of the token `value` was scanned from, for the values that need more than
/// one exact division.
float plainDecimalToFloatSlow(const PlainDecimal& value);

/// Whether plainDecimalToFloat gives `value` by one exact division: its digits and its power
/// of ten are both exact in single precision. Every value scanShortPlainDecimal finds is such.
inline bool isExactFloatDecimal(const PlainDecimal& value) {
  return value.digits < (uint64_t{1} << 24) && value.fractionDigits < 11;
}

/// plainDecimalToFloat of a value for which isExactFloatDecimal holds: the division, rounded
/// once, gives the nearest value.
inline float exactPlainDecimalToFloat(const PlainDecimal& value) {
  static constexpr float kExactPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                                1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  float quotient = static_cast<float>(value.digits) / kExactPowersOfTen[value.fractionDigits];
  return value.negative ? -quotient : quotient;
}

/// realTokenToFloat of the token `value` was scanned from.
inline float plainDecimalToFloat(const PlainDecimal& value) {
  if (isExactFloatDecimal(value)) return exactPlainDecimalToFloat(value);
  return plainDecimalToFloatSlow(value);
}

/// realTokenToDouble of the token `value` was scanned from.
double plainDecimalToDouble(const PlainDecimal& value);

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_REAL_TOKEN_H_
