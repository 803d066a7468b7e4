#ifndef ARI2XLS_RECORDIO_NUMERIC_CHARACTERS_H_
#define ARI2XLS_RECORDIO_NUMERIC_CHARACTERS_H_

namespace ari2xls {

/// Whether `c` is a decimal digit.
inline bool isDigit(int c) { return c >= '0' && c <= '9'; }
/// Whether `c` is the sign of a number or of its exponent.
inline bool isSign(int c) { return c == '+' || c == '-'; }
/// Whether `c` is the letter of a real number's exponent: E, D or Q in either case.
inline bool isExponentLetter(int c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q';
}

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_NUMERIC_CHARACTERS_H_
