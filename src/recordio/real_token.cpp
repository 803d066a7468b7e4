#include "recordio/real_token.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <system_error>
#include <type_traits>

#include "recordio/numeric_characters.h"

namespace ari2xls {
namespace {

// Significant digits handed to the conversion. Every midpoint between two neighbouring doubles,
// denormals included, has fewer significant decimal digits than this; a longer digit string cut
// here and marked with a final 1 therefore stays on the same side of every midpoint, and the
// rounding is that of the whole string.
constexpr std::size_t kKeptDigits = 800;
// Decimal exponents of the first significant digit beyond which a value certainly overflows, or
// becomes zero, in double precision and so also in single precision.
constexpr long long kExponentLimit = 1000;
// Exponent digits are accumulated up to this value; anything larger means the same.
constexpr long long kExponentSaturation = 1'000'000'000'000'000LL;

// Powers of ten that are exact in single and double precision.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The value of an integer `mantissa` times ten to `power`, rounded once, when both are exact in
// T; empty otherwise. One exact multiplication or division then gives the nearest value.
template <typename T>
std::optional<T> exactlyScaled(uint64_t mantissa, int power, bool negative) {
  constexpr uint64_t kExactLimit =
      std::is_same_v<T, float> ? (uint64_t{1} << 24) : (uint64_t{1} << 53);
  constexpr int kExactPower = std::is_same_v<T, float> ? 10 : 22;
  if (mantissa >= kExactLimit || power < -kExactPower || power > kExactPower) return std::nullopt;
  T value = static_cast<T>(mantissa);
  T scale = static_cast<T>(kExactPowersOfTen[power < 0 ? -power : power]);
  value = power < 0 ? value / scale : value * scale;
  return negative ? -value : value;
}

// The common short token: its digits form an integer and its power of ten is small.
template <typename T>
std::optional<T> convertShortRealToken(std::string_view token) {
  constexpr uint64_t kExactLimit =
      std::is_same_v<T, float> ? (uint64_t{1} << 24) : (uint64_t{1} << 53);
  const std::size_t n = token.size();
  std::size_t i = 0;
  bool negative = false;
  if (i < n && isSign(token[i])) negative = token[i++] == '-';
  uint64_t mantissa = 0;
  int digits = 0;
  int fraction = -1;
  for (; i < n; ++i) {
    char c = token[i];
    if (isDigit(c)) {
      if (mantissa >= kExactLimit) return std::nullopt;
      mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
      ++digits;
      if (fraction >= 0) ++fraction;
    } else if (c == '.' && fraction < 0) {
      fraction = 0;
    } else {
      break;
    }
  }
  if (digits == 0) return std::nullopt;
  if (i < n && isExponentLetter(token[i])) ++i;
  bool exponentNegative = false;
  const bool hasSign = i < n && isSign(token[i]);
  if (hasSign) exponentNegative = token[i++] == '-';
  int exponent = 0;
  bool exponentDigits = false;
  for (; i < n && isDigit(token[i]); ++i) {
    if (exponent > 1000) return std::nullopt;
    exponent = exponent * 10 + (token[i] - '0');
    exponentDigits = true;
  }
  if (i != n || (hasSign && !exponentDigits)) return std::nullopt;
  int power = (exponentNegative ? -exponent : exponent) - (fraction > 0 ? fraction : 0);
  return exactlyScaled<T>(mantissa, power, negative);
}

template <typename T>
std::optional<T> convertRealToken(std::string_view token) {
  if (std::optional<T> quick = convertShortRealToken<T>(token)) return quick;
  const std::size_t n = token.size();
  std::size_t i = 0;
  bool negative = false;
  if (i < n && isSign(token[i])) negative = token[i++] == '-';

  // The mantissa, counted in digits: how many stand before the period and where the first and
  // last nonzero ones are.
  const std::size_t mantissaStart = i;
  long long digitCount = 0;
  long long integerDigits = -1;
  long long firstNonZero = -1;
  long long lastNonZero = -1;
  for (; i < n; ++i) {
    char c = token[i];
    if (isDigit(c)) {
      if (c != '0') {
        if (firstNonZero < 0) firstNonZero = digitCount;
        lastNonZero = digitCount;
      }
      ++digitCount;
    } else if (c == '.' && integerDigits < 0) {
      integerDigits = digitCount;
    } else {
      break;
    }
  }
  const std::size_t mantissaEnd = i;
  if (digitCount == 0) return std::nullopt;
  if (integerDigits < 0) integerDigits = digitCount;

  // The exponent: a letter with an optional signed number, or a sign with digits.
  const bool hasLetter = i < n && isExponentLetter(token[i]);
  if (hasLetter) ++i;
  bool exponentNegative = false;
  const bool hasSign = i < n && isSign(token[i]);
  if (hasSign) exponentNegative = token[i++] == '-';
  long long exponent = 0;
  bool exponentDigits = false;
  for (; i < n && isDigit(token[i]); ++i) {
    exponent = std::min(exponent * 10 + (token[i] - '0'), kExponentSaturation);
    exponentDigits = true;
  }
  if (i != n || (hasSign && !exponentDigits)) return std::nullopt;

  const T zero = negative ? -T(0) : T(0);
  if (firstNonZero < 0) return zero;
  // Decimal exponent of the first significant digit: the value is d.ddd times ten to it.
  const long long scale =
      integerDigits - 1 - firstNonZero + (exponentNegative ? -exponent : exponent);
  if (scale > kExponentLimit) return std::nullopt;
  if (scale < -kExponentLimit) return zero;

  // The form the conversion reads: [-]d.ddd...e<scale>.
  char text[1 + kKeptDigits + 2 + 1 + 24];
  char* out = text;
  if (negative) *out++ = '-';
  const long long significant = lastNonZero - firstNonZero + 1;
  const long long kept = std::min<long long>(significant, kKeptDigits);
  long long index = 0;
  long long copied = 0;
  for (std::size_t j = mantissaStart; j < mantissaEnd && copied < kept; ++j) {
    if (!isDigit(token[j])) continue;
    if (index++ < firstNonZero) continue;
    *out++ = token[j];
    if (copied++ == 0) *out++ = '.';
  }
  if (significant > kept) *out++ = '1';
  *out++ = 'e';
  out = std::to_chars(out, text + sizeof text, scale).ptr;

  T value{};
  std::from_chars_result result = std::from_chars(text, out, value);
  if (result.ec == std::errc::result_out_of_range) {
    if (scale < 0) return zero;
    return std::nullopt;
  }
  if (result.ec != std::errc() || result.ptr != out) return std::nullopt;
  return value;
}

}  // namespace

std::optional<float> realTokenToFloat(std::string_view token) {
  return convertRealToken<float>(token);
}

std::optional<double> realTokenToDouble(std::string_view token) {
  return convertRealToken<double>(token);
}

namespace {

// The value of a plain decimal: most often by one exact operation, else by the conversion of a
// token of the same value, its digits followed by an exponent.
template <typename T>
T convertPlainDecimal(const PlainDecimal& value) {
  if (std::optional<T> quick =
          exactlyScaled<T>(value.digits, -value.fractionDigits, value.negative)) {
    return *quick;
  }
  // A sign, at most 18 digits, then the exponent: within the first 24 bytes, and the exponent
  // (at most -18) within the rest.
  char text[48];
  char* out = text;
  if (value.negative) *out++ = '-';
  out = std::to_chars(out, text + 24, value.digits).ptr;
  *out++ = 'e';
  out = std::to_chars(out, text + sizeof text, -value.fractionDigits).ptr;
  // At most 18 digits: always within range, so always a value.
  return *convertRealToken<T>(std::string_view(text, static_cast<std::size_t>(out - text)));
}

}  // namespace

float plainDecimalToFloatSlow(const PlainDecimal& value) {
  return convertPlainDecimal<float>(value);
}

double plainDecimalToDouble(const PlainDecimal& value) {
  return convertPlainDecimal<double>(value);
}

}  // namespace ari2xls
