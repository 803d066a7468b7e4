#include "recordio/real_token.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <system_error>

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

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSign(char c) { return c == '+' || c == '-'; }
bool isExponentLetter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
}

template <typename T>
std::optional<T> convertRealToken(std::string_view token) {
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

}  // namespace ari2xls
