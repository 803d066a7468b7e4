#include "hostfs/ascii_case.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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
  // Eight bytes at a time where they are all ASCII, so that a folder of 100,000 names is hashed
  // in a few milliseconds; byte by byte elsewhere. Names that are equal ignoring case hold their
  // bytes above 0x7F and their double-byte characters at the same places, so both take the same
  // steps and hash alike.
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  uint64_t hash = kMultiplier ^ name.size();
  auto mix = [&hash](uint64_t value) {
    hash = (hash ^ value) * kMultiplier;
    hash ^= hash >> 29;
  };
  const std::size_t n = name.size();
  std::size_t i = 0;
  while (i < n) {
    // A last piece of fewer than eight bytes is taken as a word padded with NUL bytes.
    std::size_t take = std::min<std::size_t>(n - i, sizeof(uint64_t));
    {
      uint64_t word = 0;
      std::memcpy(&word, name.data() + i, take);
      if ((word & (kOnes * 0x80)) == 0) {
        // Each byte below 0x80: adding keeps within the byte. The high bit marks 'A' and above,
        // and above 'Z'; the capitals between get 0x20, which makes them small letters.
        uint64_t fromA = word + kOnes * (0x80 - 'A');
        uint64_t beyondZ = word + kOnes * (0x80 - 'Z' - 1);
        word |= (fromA & ~beyondZ & (kOnes * 0x80)) >> 2;
        mix(word);
        i += take;
        continue;
      }
    }
    if (codePage932 && cp932CharacterLength(name, i) == 2) {
      mix(0x10000u | (static_cast<unsigned char>(name[i]) << 8) |
          static_cast<unsigned char>(name[i + 1]));
      i += 2;
      continue;
    }
    mix(static_cast<unsigned char>(lower(name[i])));
    ++i;
  }
  return static_cast<std::size_t>(hash ^ (hash >> 32));
}

}  // namespace ari2xls
