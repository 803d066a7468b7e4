#include "window/window_console.h"

#include <QAction>
#include <QByteArray>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrl>
#include <utility>

#include "console/program_base_name.h"
#include "console/quoted_name.h"
#include "console/system_error_description.h"
#include "window/curves_pane.h"
#include "window/data_folder_setting.h"
#include "window/dialogue_view.h"
#include "window/fixed_font.h"
#include "window/frame_window.h"
#include "window/thread_name.h"

namespace ari2xls {
namespace {

// The box text as a window shows it: line ends as LF, no empty line after the last one.
QString boxText(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  return text;
}

}  // namespace

/// An answer handed from the window's thread to the program's thread.
struct WindowConsole::Reply {
  ProgramGate& gate;
  bool done = false;
  int value = 0;

  void give(int answer) {
    gate.notifyAll([&] {
      value = answer;
      done = true;
    });
  }
};

WindowConsole::WindowConsole(WindowConsoleSetup setup)
    : setup_(std::move(setup)),
      window_(new FrameWindow(QString::fromLocal8Bit(programBaseName(setup_.programPath)),
                              charset_.toDisplay(setup_.runningWord))) {
  QObject::connect(window_, &FrameWindow::closeRequested, window_, [this] { closeWindow(0); });
  QObject::connect(window_, &FrameWindow::lineEntered, window_, [this](const QString& line) {
    gate_.notifyAll([&] { typed_.push_back(line); });
  });
  QObject::connect(window_->dataFolderAction(), &QAction::triggered, window_,
                   [this] { openDataFolderDialog(); });
  QObject::connect(window_->openDataFolderAction(), &QAction::triggered, window_,
                   [this] { openDataFolder(); });
  QObject::connect(window_, &FrameWindow::recentDataFolderChosen, window_,
                   [this](const QString& folder) { chooseDataFolder(folder); });
  const std::string& folder =
      setup_.dataFolder.empty() ? setup_.driveDataFolder : setup_.dataFolder;
  window_->setDataFolder(QFile::decodeName(QByteArray::fromStdString(folder)));
  window_->setRecentDataFolders(DataFolderSetting::recent());
  QObject::connect(window_->pauseAction(), &QAction::triggered, window_, [this] { pause(); });
  QObject::connect(window_->resumeAction(), &QAction::triggered, window_, [this] { resume(); });
  QObject::connect(window_->newRunAction(), &QAction::triggered, window_, [this] { newRun(); });
  QObject::connect(window_->convertFilesAction(), &QAction::triggered, window_,
                   [this] { openConvertFilesDialog(); });
  QObject::connect(window_, &FrameWindow::filesDropped, window_,
                   [this](const QStringList& paths) { convertFiles(paths); });
  QObject::connect(window_->watchAction(), &QAction::toggled, window_,
                   [this](bool on) { watchDataFolder(on); });
}

WindowConsole::~WindowConsole() {
  stopProgram();
  delete window_;
}

void WindowConsole::stopProgram() {
  gate_.stop();
  if (program_.joinable()) program_.join();
}

void WindowConsole::start(std::function<void()> program, std::function<void()> closeHandler,
                          ProcessEnd processEnd) {
  runProgram_ = std::move(program);
  closeHandler_ = std::move(closeHandler);
  processEnd_ = std::move(processEnd);
  window_->show();
  startProgramThread();
}

void WindowConsole::startProgramThread() {
  program_ = std::thread([this] {
    try {
      runProgram_();
    } catch (const ProgramStopped&) {
      return;
    } catch (...) {
      // A failure the program could not even report (no memory left for its boxes): the run
      // has failed, and closing without a status of its own ends the process with status 1.
    }
    // The program ends the run through the console; a program that returns closes it.
    post([this] { closeWindow(0); });
  });
  // Named so that a debugger or a test finds the program's thread among Qt's.
  nameThread(program_, kProgramThreadName);
}

void WindowConsole::showCurves(DataSetCurves curves) {
  QString title = charset_.toDisplay(curves.title);
  post([this, title, curves = std::move(curves)] { window_->curves().showCurves(title, curves); });
}

void WindowConsole::setFileConversionHandler(
    std::function<void(std::vector<std::string> paths)> handler) {
  fileConversionHandler_ = std::move(handler);
}

void WindowConsole::openConvertFilesDialog() {
  auto* dialog = new QFileDialog(window_, QObject::tr("Convert files"));
  dialog->setFileMode(QFileDialog::ExistingFiles);
  dialog->setNameFilters(
      {QObject::tr("Raw channel files (*.ari *.ARI *.Ari)"), QObject::tr("All files (*)")});
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QString current = window_->dataFolder();
  if (!current.isEmpty()) dialog->setDirectory(current);
  QObject::connect(dialog, &QFileDialog::filesSelected, window_,
                   [this](const QStringList& paths) { convertFiles(paths); });
  dialog->open();
}

void WindowConsole::convertFiles(const QStringList& paths) {
  if (paths.isEmpty() || closing_ || !fileConversionHandler_) return;
  std::vector<std::string> hostPaths;
  for (const QString& path : paths) hostPaths.push_back(QFile::encodeName(path).toStdString());
  fileConversionHandler_(std::move(hostPaths));
}

void WindowConsole::setFolderWatchHandlers(std::function<bool(std::string folder)> start,
                                           std::function<void()> stop) {
  startWatch_ = std::move(start);
  stopWatch_ = std::move(stop);
}

void WindowConsole::watchDataFolder(bool on) {
  if (!on) {
    watched_.clear();
    if (stopWatch_) stopWatch_();
    window_->setWatchStatus(QString(), 0, 0);
    return;
  }
  QString folder = window_->dataFolder();
  if (closing_ || folder.isEmpty() || !startWatch_ ||
      !startWatch_(QFile::encodeName(folder).toStdString())) {
    // Nothing to watch, or no watch in this build: the item stays unchecked.
    QSignalBlocker blocker(window_->watchAction());
    window_->watchAction()->setChecked(false);
    return;
  }
  watched_ = folder;
  window_->setWatchStatus(watched_, 0, 0);
}

void WindowConsole::showWatchCounts(std::size_t converted, std::size_t failed) {
  post([this, converted, failed] {
    // The last round of a watch unchecked meanwhile is not shown as a watch.
    if (watched_.isEmpty()) return;
    window_->setWatchStatus(watched_, static_cast<qsizetype>(converted),
                            static_cast<qsizetype>(failed));
  });
}

void WindowConsole::showConversionLine(const std::string& hostLine) {
  QString line = QString::fromLocal8Bit(hostLine.data(), static_cast<qsizetype>(hostLine.size()));
  post([this, line] { window_->dialogue().appendOutputLine(line); });
}

bool WindowConsole::takeConversionTurn(const std::function<bool()>& givenUp) {
  bool taken = false;
  gate_.waitFor([&] {
    if (givenUp() || gate_.closingLocked()) return true;
    if (!dialogueWaits_ || filesConverting_) return false;
    filesConverting_ = true;
    taken = true;
    return true;
  });
  if (taken) post([this] { window_->newRunAction()->setEnabled(false); });
  return taken;
}

void WindowConsole::giveBackConversionTurn() {
  gate_.notifyAll([this] { filesConverting_ = false; });
  post([this] { window_->newRunAction()->setEnabled(runKept_); });
}

void WindowConsole::wakeConversionTurn() {
  gate_.notifyAll([] {});
}

void WindowConsole::newRun() {
  if (!runKept_ || closing_) return;
  // Files being converted keep the ended run's thread where it is until they are done.
  bool converting = false;
  gate_.notifyAll([&] {
    converting = filesConverting_;
    if (!converting) dialogueWaits_ = false;
  });
  if (converting) return;
  runKept_ = false;
  window_->newRunAction()->setEnabled(false);
  // The ended run's thread waits for good: it ends here, and the new one starts from the top.
  stopProgram();
  gate_.reopen();
  gate_.notifyAll([this] { typed_.clear(); });
  runStatus_.store(-1);
  finished_ = false;
  window_->setStatusWord(charset_.toDisplay(setup_.runningWord));
  window_->setPauseActions(true, false);
  window_->setInputPending(false);
  DialogueView& dialogue = window_->dialogue();
  dialogue.appendOutputLine(QString());
  dialogue.setTypingEnabled(true);
  dialogue.setFocus();
  startProgramThread();
}

int WindowConsole::ask(std::function<void(const std::shared_ptr<Reply>&)> task) {
  auto reply = std::make_shared<Reply>(Reply{gate_});
  post([task = std::move(task), reply] { task(reply); });
  gate_.waitUntil([&] { return reply->done; });
  return reply->value;
}

void WindowConsole::post(std::function<void()> task) {
  QMetaObject::invokeMethod(
      window_,
      [this, task = std::move(task)] {
        // Once the window closes, nothing the program asked for is shown any more.
        if (!closing_) task();
      },
      Qt::QueuedConnection);
}

void WindowConsole::waitForever() {
  for (;;) gate_.waitUntil([] { return false; });
}

uint32_t WindowConsole::writeLine(std::string_view line) {
  gate_.enterConsoleOperation();
  QString text = charset_.toDisplay(line);
  ask([this, text](const std::shared_ptr<Reply>& reply) {
    window_->dialogue().appendOutputLine(text);
    reply->give(0);
  });
  return 0;
}

ReadLineStatus WindowConsole::readLine(std::string& line, uint32_t*) {
  gate_.enterConsoleOperation();
  // From here until a line is taken, files dropped may be converted.
  gate_.notifyAll([this] { dialogueWaits_ = true; });
  ask([this](const std::shared_ptr<Reply>& reply) {
    window_->dialogue();
    bool waiting = false;
    gate_.notifyAll([&] { waiting = typed_.empty(); });
    window_->setInputPending(waiting);
    reply->give(0);
  });
  QString typed;
  gate_.waitUntil([&] {
    // A line typed while files are converted waits until they are done.
    if (typed_.empty() || filesConverting_) return false;
    typed = std::move(typed_.front());
    typed_.pop_front();
    dialogueWaits_ = false;
    return true;
  });
  post([this] { window_->setInputPending(false); });
  line = charset_.fromTyped(typed);
  // As on the terminal, a line beyond the bound ends the run (error 22) instead of growing.
  if (line.size() > kMaxTypedLineBytes) {
    line.clear();
    return ReadLineStatus::kTooLong;
  }
  return ReadLineStatus::kLine;
}

void WindowConsole::setDataFolderHandler(std::function<void(std::string folder)> handler) {
  dataFolderHandler_ = std::move(handler);
}

void WindowConsole::openDataFolderDialog() {
  auto* dialog = new QFileDialog(window_, QObject::tr("Data folder for d:\\data\\map\\"));
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QString current = window_->dataFolder();
  if (!current.isEmpty()) dialog->setDirectory(current);
  QObject::connect(dialog, &QFileDialog::fileSelected, window_,
                   [this](const QString& folder) { chooseDataFolder(folder); });
  dialog->open();
}

void WindowConsole::openDataFolder() {
  QString folder = window_->dataFolder();
  if (folder.isEmpty()) return;
  // A URL made from the path as a path: a # or ? in a folder's name stays part of the name.
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) {
    window_->setHostPathNote(QObject::tr("No file manager could show %1").arg(folder));
  }
}

void WindowConsole::chooseDataFolder(const QString& folder) {
  if (folder.isEmpty()) return;
  DataFolderSetting::save(folder);
  window_->setRecentDataFolders(DataFolderSetting::addRecent(folder, window_->dataFolder()));
  window_->setDataFolder(folder);
  if (dataFolderHandler_) dataFolderHandler_(QFile::encodeName(folder).toStdString());
}

void WindowConsole::showBox(const QString& caption, const QString& text, bool question,
                            bool fixedPitch, const std::shared_ptr<Reply>& reply) {
  auto* box =
      new QMessageBox(question ? QMessageBox::Warning : QMessageBox::Critical, caption, text,
                      question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, window_);
  box->setTextFormat(Qt::PlainText);
  box->setWindowModality(Qt::ApplicationModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  if (question) {
    // Enter, Escape and the box's close button all answer No.
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
  }
  if (fixedPitch) {
    // The traceback is a table of columns.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
      label->setFont(fixedFont());
    }
  }
  QObject::connect(box, &QMessageBox::finished, window_, [this, box, reply] {
    if (closing_) return;
    reply->give(box->clickedButton() == box->button(QMessageBox::Yes) ? 1 : 0);
  });
  box_ = box;
  box->show();
}

void WindowConsole::showMessageBox(std::string_view caption, std::string_view text) {
  gate_.enterConsoleOperation();
  QString shownCaption = charset_.toDisplay(caption);
  QString shownText = boxText(charset_.toDisplay(text));
  ask([=, this](const std::shared_ptr<Reply>& reply) {
    showBox(shownCaption, shownText, false, true, reply);
  });
}

void WindowConsole::showHostPath(std::string_view fileName, std::string_view hostPath) {
  gate_.enterConsoleOperation();
  // Shown in the status bar, beside the question that follows: the diagnostic names the DOS
  // name, the user looks for the file by this one. A name with a line end in it is quoted, so
  // that the note stays one line.
  std::string shownPath = quotedName(hostPath);
  QString text =
      charset_.toDisplay(quotedName(fileName)) + QStringLiteral(" is ") +
      QFile::decodeName(QByteArray(shownPath.data(), static_cast<qsizetype>(shownPath.size())));
  post([this, text] { window_->setHostPathNote(text); });
}

bool WindowConsole::askYesNo(std::string_view caption, std::string_view text) {
  gate_.enterConsoleOperation();
  QString shownCaption = charset_.toDisplay(caption);
  QString shownText = boxText(charset_.toDisplay(text));
  return ask([=, this](const std::shared_ptr<Reply>& reply) {
           showBox(shownCaption, shownText, true, false, reply);
         }) != 0;
}

void WindowConsole::setStatusWord(std::string_view word) {
  gate_.enterConsoleOperation();
  bool finished = word == setup_.finishedWord;
  QString shown = charset_.toDisplay(word);
  ask([=, this](const std::shared_ptr<Reply>& reply) {
    // Finished, once shown, stays.
    if (!finished_) {
      window_->setStatusWord(shown);
      if (finished) {
        finished_ = true;
        window_->setPauseActions(false, false);
      }
    }
    reply->give(0);
  });
}

void WindowConsole::markRunEnded(int status) { runStatus_.store(status); }

void WindowConsole::closeConsole() {
  post([this] { closeWindow(0); });
  waitForever();
}

void WindowConsole::keepOpen() {
  // Nothing more is read: the dialogue stays as it is, for reading and copying, and files may be
  // converted from now on.
  gate_.notifyAll([this] { dialogueWaits_ = true; });
  post([this] {
    if (DialogueView* dialogue = window_->dialogueIfShown()) dialogue->setTypingEnabled(false);
    runKept_ = true;
    window_->newRunAction()->setEnabled(true);
  });
  waitForever();
}

std::string WindowConsole::programName() {
  // The path is in the locale's character set; the program's texts are code page 932.
  return charset_.fromTyped(QString::fromLocal8Bit(programBaseName(setup_.programPath)));
}

bool WindowConsole::usesJapaneseTexts() { return setup_.japaneseTexts; }

std::string WindowConsole::describeSystemError(uint32_t code) {
  std::string text = systemErrorDescription(code);
  return text.empty() ? text : charset_.fromTyped(QString::fromLocal8Bit(text.c_str()));
}

void WindowConsole::pause() {
  if (finished_ || closing_) return;
  gate_.pause();
  window_->setStatusWord(charset_.toDisplay(setup_.pausedWord));
  window_->setPauseActions(false, true);
}

void WindowConsole::resume() {
  if (finished_ || closing_) return;
  gate_.resume();
  window_->setStatusWord(charset_.toDisplay(setup_.runningWord));
  window_->setPauseActions(true, false);
}

void WindowConsole::closeWindow(int signal) {
  if (closing_) return;
  closing_ = true;
  // A paused program finishes the table file it is writing; nothing else of it goes on.
  gate_.beginClose();
  if (box_) box_->close();
  if (closeHandler_) {
    try {
      closeHandler_();
    } catch (...) {
      // The process ends here either way; a unit that fails to close cannot be reported any more.
    }
  }
  window_->hide();
  int status = runStatus_.load();
  bool running = status < 0;
  // A close before the run has ended has no status of its own; it must not look like success.
  if (processEnd_) processEnd_(running ? 1 : status, running ? signal : 0);
}

}  // namespace ari2xls
