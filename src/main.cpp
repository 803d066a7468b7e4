// ari2xls: the command line, the host adapters, and the start of the run.

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "console/japanese_locale.h"
#include "console/standard_streams.h"
#include "console/terminal_console.h"
#include "driver/program.h"
#include "hostfs/drive_map.h"
#include "hostfs/name_charset.h"
#include "hostfs/posix_file_system.h"
#include "recordio/unit_table.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: ari2xls [--drive LETTER=DIR]...\n"
    "       ari2xls --help | --version\n"
    "\n"
    "Converts lab measurement data sets to tab-separated tables. For each base name typed,\n"
    "reads d:\\data\\map\\<base>.ari and <base>.se and writes d:\\data\\map\\<base>ari.xls;\n"
    "answer 1 to convert another data set, 0 to end. Input is read from stdin one answer a\n"
    "line, so the converter can be driven by a script.\n"
    "\n"
    "Drives:\n"
    "  --drive LETTER=DIR  map the DOS drive LETTER (either case) to the directory DIR\n"
    "  Without the option, the environment variable ARI2XLS_DRIVE_<LETTER> (the letter upper\n"
    "  case, e.g. ARI2XLS_DRIVE_D) gives the directory; drive D is the current directory by\n"
    "  default.\n"
    "\n"
    "Environment:\n"
    "  ARI2XLS_DRIVE_<LETTER>     the directory of a drive\n"
    "  LC_ALL, LC_CTYPE           the terminal's character set (LC_ALL=C: the raw bytes)\n"
    "  LC_ALL, LC_MESSAGES, LANG  Japanese end-of-run texts when the language is ja\n"
    "\n"
    "Exit status:\n"
    "  0        the run ended normally\n"
    "  1        the run ended with an error\n"
    "  2        bad command line\n"
    "  128+N    ended by signal N (SIGHUP, SIGINT, SIGTERM) while the run was going;\n"
    "           once the run has ended, a signal ends the process with the run's status\n";

constexpr std::string_view kVersion = "ari2xls " ARI2XLS_VERSION "\n";

void writeText(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t count = ::write(fd, text.data(), text.size());
    if (count <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(count));
  }
}

[[noreturn]] void badCommandLine() {
  writeText(2, kUsage);
  std::_Exit(2);
}

}  // namespace

int main(int argc, char** argv) try {
  // First of all, before anything opens a file: a data file must never take the place of a
  // closed standard stream.
  if (!ari2xls::occupyClosedStandardStreams()) {
    writeText(2, "ari2xls: cannot set up the standard streams\n");
    return 1;
  }
  std::setlocale(LC_ALL, "");

  ari2xls::DriveMap drives;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--help") {
      writeText(1, kUsage);
      return 0;
    }
    if (argument == "--version") {
      writeText(1, kVersion);
      return 0;
    }
    if (argument == "--drive") {
      if (i + 1 >= argc || !drives.parseOption(argv[++i])) badCommandLine();
    } else if (argument.starts_with("--drive=")) {
      if (!drives.parseOption(argument.substr(8))) badCommandLine();
    } else {
      badCommandLine();
    }
  }
  drives.addFromEnvironment();

  std::string hostCodeset = ari2xls::localeCodeset();

  ari2xls::TerminalConsoleSetup setup;
  setup.programPath = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  setup.hostCodeset = hostCodeset;
  setup.japaneseTexts = ari2xls::environmentIsJapanese();
  ari2xls::TerminalConsole console(std::move(setup));
  ari2xls::PosixFileSystem files(std::move(drives), hostCodeset);
  ari2xls::UnitTable units(files, console);

  console.run([&] { ari2xls::runProgram(console, units); }, [&] { units.closeAllUnits(); });
} catch (const std::bad_alloc&) {
  // Before the program's thread runs there is no console to report through.
  writeText(2, "ari2xls: out of memory\n");
  return 1;
}
