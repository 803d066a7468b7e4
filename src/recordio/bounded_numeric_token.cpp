#include "recordio/bounded_numeric_token.h"

#include <algorithm>
#include <utility>

#include "recordio/numeric_characters.h"

namespace ari2xls {
namespace {

// Exponents beyond this decide overflow or zero alike; the conversion saturates at it too.
constexpr int64_t kExponentSaturation = 1'000'000'000'000'000LL;

}  // namespace

void BoundedNumericToken::clear() {
  std::string digits = std::move(digits_);
  digits.clear();
  *this = BoundedNumericToken();
  // The kept digits' room is reused from token to token.
  digits_ = std::move(digits);
}

void BoundedNumericToken::append(char c) {
  if (malformed_) return;
  const bool first = !anyCharacter_;
  anyCharacter_ = true;
  if (part_ == Part::kMantissa) {
    if (isDigit(c)) {
      mantissaDigit_ = true;
      if (digits_.empty() && c == '0') {
        // A leading zero: only one after the period shifts the digits that follow.
        if (period_) --scale_;
      } else if (digits_.size() < kKeptDigits) {
        if (digits_.capacity() < kKeptDigits) digits_.reserve(kKeptDigits);
        digits_.push_back(c);
        if (period_) --scale_;
      } else {
        // Beyond the kept digits only the place of a digit before the period counts, and
        // whether a dropped digit was nonzero.
        if (!period_) ++scale_;
        if (c != '0') nonzeroDropped_ = true;
      }
    } else if (c == '.' && !period_) {
      period_ = true;
    } else if (isSign(c) && first) {
      sign_ = c;
    } else if (isSign(c)) {
      // A sign after the mantissa starts an exponent without a letter.
      part_ = Part::kExponent;
      exponentSign_ = c;
    } else if (isExponentLetter(c)) {
      part_ = Part::kExponent;
      exponentLetter_ = c;
    } else {
      malformed_ = true;
    }
    return;
  }
  if (isDigit(c)) {
    exponentDigit_ = true;
    exponent_ = std::min(exponent_ * 10 + (c - '0'), kExponentSaturation);
  } else if (isSign(c) && exponentLetter_ != 0 && exponentSign_ == 0 && !exponentDigit_) {
    exponentSign_ = c;
  } else {
    malformed_ = true;
  }
}

std::string BoundedNumericToken::text() const {
  // No real number, and no integer either: a lone period converts to nothing.
  if (malformed_ || !mantissaDigit_ || (exponentSign_ != 0 && !exponentDigit_)) return ".";
  std::string text;
  if (sign_ != 0) text.push_back(sign_);
  if (digits_.empty()) {
    // Zero, whatever its exponent; the sign is kept.
    text.push_back('0');
    if (part_ == Part::kExponent) text += "e0";
    return text;
  }
  text += digits_;
  int64_t scale = scale_;
  if (nonzeroDropped_) {
    // A final 1 stands for the dropped digits: more than the kept ones, less than the next.
    text.push_back('1');
    --scale;
  }
  const int64_t exponent = exponentSign_ == '-' ? -exponent_ : exponent_;
  // An exponent part stays an exponent part, so that an integer token keeps its form.
  if (part_ == Part::kExponent || scale != 0) {
    const int64_t total = std::clamp(exponent + scale, -kExponentSaturation, kExponentSaturation);
    text.push_back('e');
    text += std::to_string(total);
  }
  return text;
}

}  // namespace ari2xls
