// The floor of the converter's start-up: a C++ program that writes the converter's banner and
// name prompt, one write a line as the converter does, and ends.

#include <unistd.h>

#include <string>
#include <string_view>

#include "console_line.h"

namespace {

bool writeLine(std::string_view text) {
  std::string line = ari2xls::bench::consoleLine(text);
  return ::write(STDOUT_FILENO, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

}  // namespace

int main() {
  for (std::string_view text : ari2xls::bench::kBannerTexts) {
    if (!writeLine(text)) return 1;
  }
  return writeLine(ari2xls::kNamePrompt) ? 0 : 1;
}
