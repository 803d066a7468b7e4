#ifndef ARI2XLS_RECORDIO_FIXED_TEXT_H_
#define ARI2XLS_RECORDIO_FIXED_TEXT_H_

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

namespace ari2xls {

/// Copies `pieces` one after another into `field` for as long as room is left and fills the rest
/// of the field with blanks: the assignment rule of every fixed-length text.
void assignText(std::span<char> field, std::initializer_list<std::string_view> pieces);

/// Compares two texts as if the shorter were extended with blanks to the length of the longer.
bool textEquals(std::string_view a, std::string_view b);

/// `text` without leading and trailing blanks and NUL bytes.
std::string_view trimBlanksAndNuls(std::string_view text);

/// A byte field of fixed length N. It starts as N NUL bytes (all state is zero at start) and is
/// blank-padded whenever a text is assigned to it.
template <std::size_t N>
class FixedText {
 public:
  FixedText() { bytes_.fill('\0'); }

  void assign(std::initializer_list<std::string_view> pieces) { assignText(span(), pieces); }
  void assign(std::string_view text) { assignText(span(), {text}); }

  std::string_view view() const { return std::string_view(bytes_.data(), N); }
  std::span<char> span() { return std::span<char>(bytes_.data(), N); }
  static constexpr std::size_t size() { return N; }

 private:
  std::array<char, N> bytes_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_FIXED_TEXT_H_
