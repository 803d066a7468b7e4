// ari2xls-window: the converter in a desktop window. The host adapters, the window console and
// the run, on the start both executables share.

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QMetaObject>
#include <QtGlobal>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/console_close.h"
#include "cli/start_up.h"
#include "console/die_of_signal.h"
#include "console/quoted_name.h"
#include "console/unstarted_program_thread.h"
#include "console/write_all.h"
#include "driver/conversion_context.h"
#include "driver/program.h"
#include "hostfs/drive_map.h"
#include "hostfs/posix_drives.h"
#include "hostfs/posix_file_system.h"
#include "recordio/end_of_run_question.h"
#include "recordio/unit_table.h"
#include "window/chosen_data_folder.h"
#include "window/close_signals.h"
#include "window/curves_listener.h"
#include "window/data_folder_setting.h"
#include "window/display_check.h"
#include "window/drive_data_folder.h"
#include "window/file_conversions.h"
#include "window/frame_window.h"
#include "window/window_batch_report.h"
#include "window/window_console.h"
#include "window/window_file_system.h"
#include "window/window_folder_watch.h"
#include "window/window_translation.h"
#include "workbook/workbook_saver.h"

namespace {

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
  std::_Exit(1);
}

[[noreturn]] void endProcess(int status, int signal) {
  if (signal != 0) ari2xls::dieOfSignal(signal);
  std::_Exit(status);
}

/// Hands Qt only the platforms whose display answered, so that it tries no other; false after
/// saying why when there is no display to show the window on.
bool chooseQtPlatform() {
  ari2xls::DisplayChoice display =
      ari2xls::chooseDisplay([](const char* name) { return std::getenv(name); });
  if (display.platforms.empty()) {
    ari2xls::writeAll(2, "ari2xls-window: " + display.problem + "\n");
    return false;
  }
  ::setenv("QT_QPA_PLATFORM", display.platforms.c_str(), 1);
  platformsTried = display.platforms;
  return true;
}

/// What the window console starts with: the texts of the language, and the folder that stands
/// for d:\data\map\.
ari2xls::WindowConsoleSetup consoleSetup(const ari2xls::StartUp& start,
                                         const ari2xls::DriveMap& drives) {
  const ari2xls::ConsoleTextSet& texts =
      start.japaneseTexts ? ari2xls::japaneseTextSet() : ari2xls::englishTextSet();
  ari2xls::WindowConsoleSetup setup;
  setup.programPath = start.programPath;
  setup.japaneseTexts = start.japaneseTexts;
  setup.runningWord = texts.running;
  setup.pausedWord = texts.paused;
  setup.finishedWord = texts.finished;
  setup.dataFolder = drives.dataDirectory().value_or("");
  if (std::optional<std::string> driveD = drives.directoryOf('d')) {
    setup.driveDataFolder = ari2xls::driveDataFolder(*driveD);
  }
  return setup;
}

/// The dialogue in the window, until the window closes and ends the process.
int runInWindow(ari2xls::StartUp& start, char* programArgument) {
  // Without a display to show it on, the window cannot open: say so instead of aborting in Qt.
  if (!chooseQtPlatform()) return 1;
  // Qt gets no arguments of ours; its own settings come from the environment.
  int qtArgc = 1;
  char* qtArgv[] = {programArgument, nullptr};
  qtMessages = qInstallMessageHandler(platformStartMessage);
  QApplication application(qtArgc, qtArgv);
  qInstallMessageHandler(qtMessages);
  // Menus, the status bar and the dialogs in Japanese where the program's texts are.
  ari2xls::WindowTranslation translation(start.japaneseTexts);
  // The desktop entry and its icon, so that a desktop shows the window as the menu's entry.
  QGuiApplication::setDesktopFileName(QStringLiteral("ari2xls-window"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("ari2xls-window")));
  // The folder chosen in the window at an earlier start, unless the command line names one.
  ari2xls::DriveMap drives = std::move(start.line.drives);
  QString remembered = ari2xls::DataFolderSetting::load();
  if (!drives.dataDirectory() && !remembered.isEmpty()) {
    drives.setDataDirectory(QFile::encodeName(remembered).toStdString());
  }

  ari2xls::WindowConsole console(consoleSetup(start, drives));
  // A folder chosen in the window takes effect at the next data set.
  ari2xls::ChosenDataFolder dataFolder(drives.dataDirectory());
  // The dialogue and the files converted beside it each have a file system of their own over
  // the same drives.
  ari2xls::PosixDrives sharedDrives(std::move(drives), start.hostCodeset);
  ari2xls::PosixFileSystem hostFiles(sharedDrives);
  ari2xls::WindowFileSystem files(hostFiles, console.gate());
  ari2xls::ConversionContext context(files, files, console, start.hostCodeset);
  console.setDataFolderHandler(
      [&dataFolder](std::string folder) { dataFolder.choose(std::move(folder)); });
  // The workbook is written once its table is; Pause holds it as it holds the table.
  ari2xls::WorkbookSaver workbookSaver(files);
  // The curves pane shows each table written, before the workbook is written beside it.
  ari2xls::CurvesListener curves(
      [&console](ari2xls::DataSetCurves written) { console.showCurves(std::move(written)); },
      start.line.workbook ? &workbookSaver : nullptr);
  ari2xls::TableFileListener* listener = &curves;

  // Files dropped onto the window, chosen with File > Convert files... or named on the command
  // line: converted as the batch converts its operands, in a context of their own, each while
  // the dialogue waits for input.
  ari2xls::PosixFileSystem batchFiles(sharedDrives);
  ari2xls::ConversionContext batchContext(batchFiles, batchFiles, console, start.hostCodeset);
  ari2xls::WorkbookSaver batchWorkbookSaver(batchFiles);
  ari2xls::CurvesListener batchCurves(
      [&console](ari2xls::DataSetCurves written) { console.showCurves(std::move(written)); },
      start.line.workbook ? &batchWorkbookSaver : nullptr);
  ari2xls::WindowBatchReport batchReport(
      [&console](std::string line) { console.showConversionLine(line); });
  ari2xls::FileConversions conversions(console, batchContext, batchReport, &batchCurves);
  console.setFileConversionHandler(
      [&conversions](std::vector<std::string> paths) { conversions.convert(std::move(paths)); });
  // File > Watch data folder: in the same context as the files, never at the same time as them.
  ari2xls::WindowFolderWatch folderWatch(console, batchContext, batchReport, &batchCurves);
  console.setFolderWatchHandlers(
      [&folderWatch, &console](std::string folder) {
        return folderWatch.start(std::move(folder),
                                 [&console](std::size_t converted, std::size_t failed) {
                                   console.showWatchCounts(converted, failed);
                                 });
      },
      [&folderWatch] { folderWatch.stop(); });
  ari2xls::ConsoleClose dialogueClose(context.units(), workbookSaver);

  ari2xls::watchCloseSignals([&console](int signal) {
    QMetaObject::invokeMethod(
        &console.window(), [&console, signal] { console.closeWindow(signal); },
        Qt::QueuedConnection);
  });
  try {
    console.start(
        [&] {
          ari2xls::runProgram(console, context, listener,
                              [&] { return dataFolder.placeOfNextDataSet(); });
        },
        [&] {
          // The files' conversions start no further data set; their units close as the
          // dialogue's do, completing a table being written.
          conversions.close();
          folderWatch.close();
          batchContext.units().closeAllUnits();
          batchWorkbookSaver.close();
          dialogueClose();
        },
        endProcess);
  } catch (const std::system_error& error) {
    ari2xls::endForUnstartedProgramThread(2, "ari2xls-window", error);
  }
  // The files named on the command line (a file manager's Open), once the dialogue waits.
  conversions.convert(start.line.operands);
  application.exec();
  // The event loop ends only through the window's close, which ends the process.
  endProcess(1, 0);
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread exists, so that the closing signals reach only their watcher.
  ari2xls::blockCloseSignals();
  return ari2xls::startUp(ari2xls::Program::kWindow, argc, argv,
                          [argv](ari2xls::StartUp& start) { return runInWindow(start, argv[0]); });
}
