// A Windows console program of the tests' own, run under Wine by the end-to-end harness in place
// of the converter to show what reaches a Windows program and what comes back from it:
//
//   stdio_probe [--show NAME] [--read PATH] [--status N] [ARGUMENT...]
//
// It copies its standard input to its standard output byte for byte, and writes to its standard
// error, one line each in the order given: "[ARGUMENT]" for an argument as the program received
// it, "NAME=VALUE" (or "NAME unset") for --show, and the bytes of the file PATH (or
// "PATH cannot be read") for --read. It ends with status N (0 without --status).
//
// The streams are switched to binary mode first: in the C runtime's default text mode a write
// of "\n" would put "\r\n" on the stream and a read would stop at a Ctrl-Z, which is the
// runtime's doing and not the launcher's.

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

/// Writes `text` to stderr as it is.
void report(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

/// The bytes of the file `path`, or nothing when it cannot be read.
bool readFile(const char* path, std::string* bytes) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, n);
  bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);

  int status = 0;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--show" && i + 1 < argc) {
      const char* value = std::getenv(argv[++i]);
      report(std::string(argv[i]) + (value ? std::string("=") + value : " unset") + "\n");
    } else if (argument == "--read" && i + 1 < argc) {
      std::string bytes;
      ++i;
      report(readFile(argv[i], &bytes) ? bytes : std::string(argv[i]) + " cannot be read\n");
    } else if (argument == "--status" && i + 1 < argc) {
      status = std::atoi(argv[++i]);
    } else {
      report("[" + argument + "]\n");
    }
  }

  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
    if (std::fwrite(buffer, 1, n, stdout) != n) return 100;
  }
  if (std::ferror(stdin) != 0 || std::fflush(stdout) != 0) return 100;
  return status;
}
