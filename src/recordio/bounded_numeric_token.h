#ifndef ARI2XLS_RECORDIO_BOUNDED_NUMERIC_TOKEN_H_
#define ARI2XLS_RECORDIO_BOUNDED_NUMERIC_TOKEN_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace ari2xls {

/// A numeric token of any length, taken a character at a time and held in bounded memory: the
/// significant digits that can decide the correctly rounded value, whether any digit after them
/// was nonzero, and the decimal exponent. text() is a short token that converts exactly as the
/// whole one would: to the same 16-bit integer, the same correctly rounded real, or to the same
/// refusal.
class BoundedNumericToken {
 public:
  /// Significant digits kept; more than any midpoint between two neighbouring doubles has.
  static constexpr std::size_t kKeptDigits = 800;

  /// Starts a new token.
  void clear();
  /// Takes the token's next character (one the numeric token rules have accepted).
  void append(char c);
  /// Whether no character has been taken since the last clear().
  bool empty() const { return !anyCharacter_; }
  /// The equivalent short token, at most 850 bytes.
  std::string text() const;

 private:
  enum class Part { kMantissa, kExponent };

  Part part_ = Part::kMantissa;
  bool malformed_ = false;       // a character where no real number has one
  bool anyCharacter_ = false;    // a character has been taken
  char sign_ = 0;                // the token's leading sign, if any
  bool mantissaDigit_ = false;   // the mantissa has a digit
  bool period_ = false;          // the mantissa's period has been seen
  std::string digits_;           // the significant digits kept, from the first nonzero one
  bool nonzeroDropped_ = false;  // a nonzero digit after the kept ones
  int64_t scale_ = 0;            // the value is digits_ times ten to scale_ plus the exponent
  char exponentLetter_ = 0;      // E, D or Q in either case, if any
  char exponentSign_ = 0;        // the exponent's sign, if any
  bool exponentDigit_ = false;   // the exponent has a digit
  int64_t exponent_ = 0;         // its value, saturated
};

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_BOUNDED_NUMERIC_TOKEN_H_
