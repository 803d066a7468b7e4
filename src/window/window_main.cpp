// ari2xls-window: the converter in a desktop window. The command line, the host adapters, the
// window console, and the start of the run.

#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QMetaObject>
#include <QtGlobal>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/command_line.h"
#include "console/die_of_signal.h"
#include "console/japanese_locale.h"
#include "console/quoted_name.h"
#include "console/standard_streams.h"
#include "console/write_all.h"
#include "driver/program.h"
#include "hostfs/drive_map.h"
#include "hostfs/name_charset.h"
#include "hostfs/posix_file_system.h"
#include "recordio/end_of_run_question.h"
#include "recordio/unit_table.h"
#include "window/close_signals.h"
#include "window/data_folder_setting.h"
#include "window/display_check.h"
#include "window/frame_window.h"
#include "window/window_console.h"
#include "window/window_file_system.h"
#include "workbook/workbook_saver.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: ari2xls-window [--drive LETTER=DIR]... [--data-dir DIR] [--workbook]\n"
    "       ari2xls-window -h | --help | -V | --version\n"
    "\n"
    "Converts lab measurement data sets to tab-separated tables, in a desktop window. For each\n"
    "base name typed into Graphic1, reads d:\\data\\map\\<base>.ari and <base>.se and writes\n"
    "d:\\data\\map\\<base>ari.xls; answer 1 to convert another data set, 0 to end. The Program\n"
    "menu pauses and resumes the conversion; File > Data folder... chooses the folder that\n"
    "stands for d:\\data\\map\\ from the next data set on, and remembers it.\n"
    "\n"
    "Drives:\n"
    "  --drive LETTER=DIR map the drive LETTER (either case) to the directory DIR\n"
    "  --data-dir DIR     make d:\\data\\map\\ the directory DIR itself (before the folder\n"
    "                     chosen in the window)\n"
    "  --workbook         also write the workbook <base>ari.xlsx beside each table\n"
    "  Without --drive, the environment variable ARI2XLS_DRIVE_<LETTER> (the letter\n"
    "  upper case, e.g. ARI2XLS_DRIVE_D) gives the directory; drive D is the current\n"
    "  directory by default.\n"
    "\n"
    "Exit status:\n"
    "  0        the run ended normally\n"
    "  1        the run ended with an error or a workbook could not be written, the\n"
    "           window was closed while the run was going, or no display could be opened\n"
    "  2        bad command line\n"
    "  128+N    ended by signal N (SIGHUP, SIGINT, SIGTERM) while the run was going;\n"
    "           after the end of the run, a signal ends it with the run's status\n";

constexpr std::string_view kVersion = "ari2xls-window " ARI2XLS_VERSION "\n";

constexpr std::string_view kTryHelp = "Try 'ari2xls-window --help' for more information.\n";

/// Prints `text` on stdout for --help or --version: status 0, or 1 with a message on stderr
/// when stdout cannot take it.
int printAndExit(std::string_view text) {
  if (uint32_t error = ari2xls::writeAll(1, text); error != 0) {
    ari2xls::writeAll(2, std::string("ari2xls-window: write error: ") +
                             std::strerror(static_cast<int>(error)) + "\n");
    return 1;
  }
  return 0;
}

[[noreturn]] void badCommandLine(const std::string& problem) {
  ari2xls::writeAll(2, "ari2xls-window: " + problem + "\n");
  ari2xls::writeAll(2, kTryHelp);
  std::_Exit(2);
}

// The platforms handed to Qt, and Qt's own message handler, while the platform starts.
std::string platformsTried;
QtMessageHandler qtMessages = nullptr;

// Qt's message handler while the platform starts. The check before it cannot see every failure
// (a server that refuses the client, a platform that is not installed), and Qt ends those with
// a fatal message and an abort: end with status 1 and say so instead.
void platformStartMessage(QtMsgType type, const QMessageLogContext& context,
                          const QString& message) {
  if (type != QtFatalMsg) {
    if (qtMessages != nullptr) {
      qtMessages(type, context, message);
    } else {
      ari2xls::writeAll(2, message.toLocal8Bit().toStdString() + "\n");
    }
    return;
  }
  QString firstLine = message.section(QLatin1Char('\n'), 0, 0);
  ari2xls::writeAll(2, "ari2xls-window: cannot open the display on the platform " +
                           ari2xls::shownInMessage(platformsTried) + ": " +
                           ari2xls::shownInMessage(firstLine.toLocal8Bit().toStdString()) + "\n");
  ::_exit(1);
}

[[noreturn]] void endProcess(int status, int signal) {
  if (signal != 0) ari2xls::dieOfSignal(signal);
  ::_exit(status);
}

}  // namespace

int main(int argc, char** argv) try {
  // First of all, before anything opens a file: a data file must never take the place of a
  // closed standard stream.
  if (!ari2xls::occupyClosedStandardStreams()) {
    ari2xls::writeAll(2, "ari2xls-window: cannot set up the standard streams\n");
    return 1;
  }
  // Before any thread exists, so that the closing signals reach only their watcher.
  ari2xls::blockCloseSignals();
  std::setlocale(LC_ALL, "");

  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  ari2xls::CommandLine line = ari2xls::parseCommandLine(arguments);
  switch (line.action) {
    case ari2xls::CommandAction::kHelp:
      return printAndExit(kHelp);
    case ari2xls::CommandAction::kVersion:
      return printAndExit(kVersion);
    case ari2xls::CommandAction::kBad:
      badCommandLine(line.problem);
    case ari2xls::CommandAction::kRun:
      break;
  }
  // The window holds the dialogue; converting files named on the command line is ari2xls's.
  if (!line.operands.empty())
    badCommandLine("unexpected operand " + ari2xls::quotedArgument(line.operands[0]));
  if (line.onlyNew) badCommandLine("--new belongs to ari2xls FILE.ari...");
  if (line.verbose) badCommandLine("--verbose belongs to ari2xls FILE.ari...");
  ari2xls::DriveMap drives = std::move(line.drives);
  drives.addFromEnvironment();
  // Without a display to show it on, the window cannot open: say so instead of aborting in Qt.
  ari2xls::DisplayChoice display =
      ari2xls::chooseDisplay([](const char* name) { return std::getenv(name); });
  if (display.platforms.empty()) {
    ari2xls::writeAll(2, "ari2xls-window: " + display.problem + "\n");
    return 1;
  }
  // Only the platforms whose display answered: Qt tries no other.
  ::setenv("QT_QPA_PLATFORM", display.platforms.c_str(), 1);
  platformsTried = display.platforms;

  // Qt gets no arguments of ours; its own settings come from the environment.
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  qtMessages = qInstallMessageHandler(platformStartMessage);
  QApplication application(qtArgc, qtArgv);
  qInstallMessageHandler(qtMessages);
  // The desktop entry and its icon, so that a desktop shows the window as the menu's entry.
  QGuiApplication::setDesktopFileName(QStringLiteral("ari2xls-window"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("ari2xls-window")));
  // The folder chosen in the window at an earlier start, unless the command line names one.
  QString remembered = ari2xls::DataFolderSetting::load();
  if (!drives.dataDirectory() && !remembered.isEmpty()) {
    drives.setDataDirectory(QFile::encodeName(remembered).toStdString());
  }

  bool japanese = ari2xls::environmentIsJapanese();
  const ari2xls::ConsoleTextSet& texts =
      japanese ? ari2xls::japaneseTextSet() : ari2xls::englishTextSet();
  ari2xls::WindowConsoleSetup setup;
  setup.programPath = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  setup.japaneseTexts = japanese;
  setup.runningWord = texts.running;
  setup.pausedWord = texts.paused;
  setup.finishedWord = texts.finished;
  setup.dataFolder = drives.dataDirectory().value_or("");
  ari2xls::WindowConsole console(std::move(setup));

  ari2xls::PosixFileSystem hostFiles(std::move(drives), ari2xls::localeCodeset());
  ari2xls::WindowFileSystem files(hostFiles, console.gate());
  ari2xls::UnitTable units(files, console);
  console.setDataFolderHandler(
      [&files](std::string folder) { files.chooseDataDirectory(std::move(folder)); });
  // The workbook is written once its table is; Pause holds it as it holds the table.
  ari2xls::WorkbookSaver workbookSaver(files, ari2xls::temporaryDirectoryRoot());
  ari2xls::TableFileListener* listener = line.workbook ? &workbookSaver : nullptr;

  ari2xls::watchCloseSignals([&console](int signal) {
    QMetaObject::invokeMethod(
        &console.window(), [&console, signal] { console.closeWindow(signal); },
        Qt::QueuedConnection);
  });
  try {
    console.start([&] { ari2xls::runProgram(console, units, listener); },
                  [&] {
                    units.closeAllUnits();
                    workbookSaver.close();
                  },
                  endProcess);
  } catch (const std::system_error& error) {
    // No thread for the program (a process limit, no memory for its stack): nothing has run.
    ari2xls::writeAll(2, "ari2xls-window: cannot start the program's thread: ");
    ari2xls::writeAll(2, std::strerror(error.code().value()));
    ari2xls::writeAll(2, "\n");
    ::_exit(1);
  }
  application.exec();
  // The event loop ends only through the window's close, which ends the process.
  endProcess(1, 0);
} catch (const std::bad_alloc&) {
  // Before the program's thread runs there is no console to report through.
  ari2xls::writeAll(2, "ari2xls-window: out of memory\n");
  return 1;
}
