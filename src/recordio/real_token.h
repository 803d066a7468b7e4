#ifndef ARI2XLS_RECORDIO_REAL_TOKEN_H_
#define ARI2XLS_RECORDIO_REAL_TOKEN_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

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
std::size_t scanPlainDecimal(std::string_view bytes, PlainDecimal& value);

/// realTokenToFloat of the token `value` was scanned from.
float plainDecimalToFloat(const PlainDecimal& value);
/// realTokenToDouble of the token `value` was scanned from.
double plainDecimalToDouble(const PlainDecimal& value);

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_REAL_TOKEN_H_
