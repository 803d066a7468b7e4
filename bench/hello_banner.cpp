// The floor of the converter's start-up: a C++ program that writes the converter's banner and
// name prompt, one write a line as the converter does, and ends.

#include <unistd.h>

#include <string_view>

namespace {

/// The converter's banner and name prompt as it writes them under LC_ALL=C (code page 932 bytes).
constexpr std::string_view kLines[] = {
    " ++++++++++++++++++++++++++++++++++++++++++++++\n",
    " ari\x83\x66\x81\x5b\x83\x5e\x82\xf0"
    "excel file\x82\xc9\x95\xcf\x8a\xb7\x82\xb7\x82\xe9\x83\x76\x83\x8d\x83\x4f\x83\x89\x83\x80"
    "\x82\xc5\x82\xb7\x81\x42\n",
    " ari\x83\x66\x81\x5b\x83\x5e\x82\xaa"
    "d:\\data\\map\\\x82\xc9\x82\xa0\x82\xe9\x82\xb1\x82\xc6\x82\xf0\x8a\x6d\x94\x46\x82\xb5"
    "\x82\xc4\x89\xba\x82\xb3\x82\xa2\x81\x42\n",
    " ++++++++++++++++++++++++++++++++++++++++++++++\n",
    " ari\x83\x66\x81\x5b\x83\x5e\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x93\xfc\x97\xcd\x82\xb5"
    "\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2 (xxx.ari):\n",
};

}  // namespace

int main() {
  for (std::string_view line : kLines) {
    if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      return 1;
    }
  }
  return 0;
}
