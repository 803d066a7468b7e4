#include "hostfs/ascii_case.h"

#include <cstdint>

#include "charset/code_page_932.h"

namespace ari2xls {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b, bool codePage932) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size();) {
    if (codePage932 && cp932CharacterLength(a, i) == 2) {
      if (a.substr(i, 2) != b.substr(i, 2)) return false;
      i += 2;
      continue;
    }
    if (lower(a[i]) != lower(b[i])) return false;
    ++i;
  }
  return true;
}

std::size_t hashIgnoringAsciiCase(std::string_view name, bool codePage932) {
  // FNV-1a over the folded bytes. A double-byte character is hashed as it stands: equal names
  // hold the same double-byte characters at the same places.
  uint64_t hash = 14695981039346656037ull;
  auto mix = [&hash](char c) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  };
  for (std::size_t i = 0; i < name.size();) {
    if (codePage932 && cp932CharacterLength(name, i) == 2) {
      mix(name[i]);
      mix(name[i + 1]);
      i += 2;
      continue;
    }
    mix(lower(name[i]));
    ++i;
  }
  return static_cast<std::size_t>(hash);
}

}  // namespace ari2xls
