// Stands in for ari2xls.exe in the Windows packages while the converter does not yet build for
// Windows, so that the zip and the installer can be built and checked under Wine already: it
// answers --version as the converter does and refuses everything else.

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs("ari2xls " ARI2XLS_VERSION "\n", stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::fputs(
      "ari2xls: this is a stand-in of the packages' checks; the converter itself does not "
      "build for Windows yet\n",
      stderr);
  return 1;
}
