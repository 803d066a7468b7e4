#include "recordio/fixed_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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
  // From both ends: a name field is mostly the blanks after the name, and a search for either of
  // two bytes would look for each of them at every one. From the end eight bytes at a time while
  // all of them are blanks or NULs (the bytes that setting the blank's bit makes blanks), then
  // byte by byte.
  auto blankOrNul = [](char c) { return c == ' ' || c == '\0'; };
  constexpr uint64_t kBlanks = 0x2020202020202020u;
  std::size_t first = 0;
  std::size_t end = text.size();
  for (uint64_t eight; end >= 8; end -= 8) {
    std::memcpy(&eight, text.data() + end - 8, 8);
    if ((eight | kBlanks) != kBlanks) break;
  }
  while (end > 0 && blankOrNul(text[end - 1])) --end;
  while (first < end && blankOrNul(text[first])) ++first;
  return text.substr(first, end - first);
}

}  // namespace ari2xls
