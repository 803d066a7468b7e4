/*
 * Matches names against wildcard patterns and puts names in order, keeping no state between calls.
 * Matching steps by whole code page 932 characters, while the ordering compares single bytes. Both
 * take ASCII letters in either case as equal, the ordering only until a tie.
 */
#include "cli/operand_wildcards.h"

#include <algorithm>

#include "charset/code_page_932.h"
#include "hostfs/ascii_case.h"

namespace ari2xls {
namespace {

char foldedAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool hasWildcard(std::string_view name) {
  // Neither '*' nor '?' can be the trail byte of a double-byte character.
  return name.find_first_of("*?") != std::string_view::npos;
}

bool matchesWildcard(std::string_view pattern, std::string_view name) {
  if (name.starts_with('.') && !pattern.starts_with('.')) return false;
  // The greedy match with one step back: at a mismatch, the last '*' takes one character more.
  constexpr std::size_t kNone = std::string_view::npos;
  std::size_t p = 0, n = 0, starPattern = kNone, starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starPattern = ++p;
      starName = n;
      continue;
    }
    const std::size_t nameLength = cp932CharacterLength(name, n);
    if (p < pattern.size()) {
      const std::size_t patternLength = cp932CharacterLength(pattern, p);
      if (pattern[p] == '?' || equalIgnoringAsciiCase(pattern.substr(p, patternLength),
                                                      name.substr(n, nameLength), true)) {
        p += pattern[p] == '?' ? 1 : patternLength;
        n += nameLength;
        continue;
      }
    }
    if (starPattern == kNone) return false;
    // Moving by a whole character keeps the retry off trail bytes. With "*ab" on "aab", 'b' fails
    // at the second 'a', so '*' takes the first and "ab" matches from n = 1.
    starName += cp932CharacterLength(name, starName);
    n = starName;
    p = starPattern;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool comesBeforeInExpansion(std::string_view a, std::string_view b) {
  const auto folded = [](char x, char y) {
    // Unsigned, so that bytes from 0x80 up sort after ASCII where char is signed.
    return static_cast<unsigned char>(foldedAscii(x)) < static_cast<unsigned char>(foldedAscii(y));
  };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), folded)) return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), folded)) return false;
  // Equal but for case: "A" goes before "a", whichever came first.
  return a < b;
}

}  // namespace ari2xls
