#ifndef ARI2XLS_RECORDIO_REAL_TOKEN_H_
#define ARI2XLS_RECORDIO_REAL_TOKEN_H_

#include <cstddef>
#include <cstdint>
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

/// realTokenToFloat of the token `value` was scanned from, for the values that need more than
/// one exact division.
float plainDecimalToFloatSlow(const PlainDecimal& value);

/// realTokenToFloat of the token `value` was scanned from.
inline float plainDecimalToFloat(const PlainDecimal& value) {
  // The common case: the digits and the power of ten are both exact in single precision, and
  // one division, rounded once, gives the nearest value.
  static constexpr float kExactPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                                1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  if (value.digits < (uint64_t{1} << 24) && value.fractionDigits < 11) {
    float quotient = static_cast<float>(value.digits) / kExactPowersOfTen[value.fractionDigits];
    return value.negative ? -quotient : quotient;
  }
  return plainDecimalToFloatSlow(value);
}

/// realTokenToDouble of the token `value` was scanned from.
double plainDecimalToDouble(const PlainDecimal& value);

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_REAL_TOKEN_H_
