/*
 * Builds a whole converter window over a temporary directory and drives it as a user would, with a
 * file system that can park the program's thread mid-call. Calls from the program pass through
 * WindowFileSystem and then the holder to the host files, while files converted beside the
 * dialogue use a file system of their own. The holder's two flags are shared between the program's
 * thread and the test under one mutex. The constructor wires everything, start() sets the program
 * running, and the destructor must free a held thread before stopping it.
 */
#include "window/window_session.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include "driver/program.h"
#include "hostfs/drive_map.h"
#include "recordio/end_of_run_question.h"
#include "window/drive_data_folder.h"

namespace ari2xls::testing {

void HoldingFileSystem::holdOnce() {
  std::unique_lock<std::mutex> lock(mutex_);
  // released_ is never set back, so a release that comes before the first hold also lets every
  // later call straight through.
  if (released_) return;
  held_ = true;
  // The wait gives up the mutex, so holding() and release() can take it meanwhile; the predicate
  // sends a spurious wake-up back to waiting.
  changed_.wait(lock, [this] { return released_; });
  held_ = false;
}

bool HoldingFileSystem::holding() {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_;
}

void HoldingFileSystem::release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
  }
  changed_.notify_all();
}

WindowSession::WindowSession(Options options) : options_(options) {
  // QFile::copy creates no directories, so the folder must exist before the samples are copied.
  QDir(dir_.path()).mkpath(QStringLiteral("data/map"));
  for (const char* name : {"abc.ari", "abc.se"}) {
    QFile::copy(QStringLiteral(ARI2XLS_SAMPLE_DIR "/") + QLatin1String(name),
                mapPath(QLatin1String(name)));
  }
  const ConsoleTextSet& texts = options.japanese ? japaneseTextSet() : englishTextSet();
  WindowConsoleSetup setup;
  setup.programPath = "/usr/bin/ari2xls-window";
  setup.japaneseTexts = options.japanese;
  setup.runningWord = texts.running;
  setup.pausedWord = texts.paused;
  setup.finishedWord = texts.finished;
  setup.driveDataFolder = driveDataFolder(dir_.path().toStdString());
  console_ = std::make_unique<WindowConsole>(setup);

  DriveMap drives;
  drives.set('d', dir_.path().toStdString());
  hostFiles_ = std::make_unique<PosixFileSystem>(std::move(drives), "UTF-8");
  holder_ = std::make_unique<HoldingFileSystem>(*hostFiles_, options.hold);
  if (options.hold == HoldAt::kNothing) holder_->release();
  // Only the first argument goes through the holder; calls made through the other two reach the
  // host files directly and are never held.
  files_ = std::make_unique<WindowFileSystem>(*holder_, *hostFiles_, *hostFiles_, console_->gate());
  units_ = std::make_unique<UnitTable>(*files_, *console_);
  // As the window's main has it: every table's curves go to the curves pane.
  curves_ = std::make_unique<CurvesListener>(
      [this](DataSetCurves curves) { console_->showCurves(std::move(curves)); }, nullptr);
  DriveMap batchDrives;
  batchDrives.set('d', dir_.path().toStdString());
  // Bypasses holder_, so a conversion's file calls go on even while the program's thread is held.
  batchFiles_ = std::make_unique<PosixFileSystem>(std::move(batchDrives), "UTF-8");
  batchContext_ =
      std::make_unique<ConversionContext>(*batchFiles_, *batchFiles_, *console_, "UTF-8");
  batchReport_ = std::make_unique<WindowBatchReport>(
      [this](std::string line) { console_->showConversionLine(line); });
  conversions_ =
      std::make_unique<FileConversions>(*console_, *batchContext_, *batchReport_, curves_.get());
  console_->setFileConversionHandler(
      [this](std::vector<std::string> paths) { conversions_->convert(std::move(paths)); });
  folderWatch_ =
      std::make_unique<WindowFolderWatch>(*console_, *batchContext_, *batchReport_, curves_.get());
  console_->setFolderWatchHandlers(
      [this](std::string folder) {
        return folderWatch_->start(std::move(folder),
                                   [this](std::size_t converted, std::size_t failed) {
                                     console_->showWatchCounts(converted, failed);
                                   });
      },
      [this] { folderWatch_->stop(); });
}

WindowSession::~WindowSession() {
  // Comes first because a thread still waiting in holdOnce() could not finish otherwise.
  holder_->release();
  conversions_.reset();
  folderWatch_.reset();
  // Stopped here, while the units and files the program's thread uses still exist; the members are
  // destroyed only after this body.
  console_->stopProgram();
}

void WindowSession::start() {
  console_->start(
      [this] {
        runProgram(*console_, *units_, curves_.get(), files_.get(),
                   [this] { return dataFolder_.placeOfNextDataSet(); });
      },
      [this] { units_->closeAllUnits(); },
      [this](int status, int signal) {
        ended = true;
        endStatus = status;
        endSignal = signal;
        // Read at once, so that later changes to the file do not show in the copy.
        tableAtEnd = mapFile(QStringLiteral("abcari.xls"));
      });
}

void WindowSession::typeLine(const QString& text) {
  // Graphic1 must already be shown: dialogue() is null before the first console line.
  QTest::keyClicks(dialogue(), text);
  QTest::keyClick(dialogue(), Qt::Key_Return);
}

QString WindowSession::mapPath(const QString& name) const {
  return dir_.path() + QStringLiteral("/data/map/") + name;
}

QByteArray WindowSession::mapFile(const QString& name) const {
  QFile file(mapPath(name));
  // An empty file gives the same result as one that cannot be opened.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// A modal widget of another type also gives null.
QMessageBox* shownBox() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

}  // namespace ari2xls::testing
