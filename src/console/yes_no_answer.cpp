/*
 * Compares a typed line, ASCII case folded, with one word.
 */
#include "console/yes_no_answer.h"

#include <cstddef>

namespace ari2xls {

bool isYesAnswer(std::string_view line) {
  constexpr std::string_view kYes = "yes";
  // Lengths 1 and 3 only: "ye" fails, and kYes[i] stays in bounds.
  if (line.size() != 1 && line.size() != kYes.size()) return false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i] >= 'A' && line[i] <= 'Z' ? static_cast<char>(line[i] - 'A' + 'a') : line[i];
    if (c != kYes[i]) return false;
  }
  return true;
}

}  // namespace ari2xls
