#include "recordio/fixed_text.h"

#include <algorithm>

namespace ari2xls {

void assignText(std::span<char> field, std::initializer_list<std::string_view> pieces) {
  std::size_t used = 0;
  for (std::string_view piece : pieces) {
    std::size_t n = std::min(piece.size(), field.size() - used);
    std::copy_n(piece.data(), n, field.data() + used);
    used += n;
  }
  std::fill(field.begin() + static_cast<std::ptrdiff_t>(used), field.end(), ' ');
}

bool textEquals(std::string_view a, std::string_view b) {
  if (a.size() < b.size()) std::swap(a, b);
  if (a.substr(0, b.size()) != b) return false;
  return a.find_first_not_of(' ', b.size()) == std::string_view::npos;
}

std::string_view trimBlanksAndNuls(std::string_view text) {
  constexpr std::string_view kBlankOrNul(" \0", 2);
  std::size_t first = text.find_first_not_of(kBlankOrNul);
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(kBlankOrNul);
  return text.substr(first, last - first + 1);
}

}  // namespace ari2xls
