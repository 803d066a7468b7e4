#ifndef ARI2XLS_RECORDIO_REAL_TOKEN_H_
#define ARI2XLS_RECORDIO_REAL_TOKEN_H_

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

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_REAL_TOKEN_H_
