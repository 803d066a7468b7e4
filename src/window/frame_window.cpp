#include "window/frame_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>

#include "window/curves_pane.h"
#include "window/dialogue_view.h"
#include "window/fixed_font.h"

namespace ari2xls {

FrameWindow::FrameWindow(const QString& title, const QString& statusWord) {
  setWindowTitle(title);
  area_ = new QMdiArea(this);
  setCentralWidget(area_);

  // File: the commands, each added before the separator above Exit, then Exit.
  fileMenu_ = menuBar()->addMenu(tr("&File"));
  exitSeparator_ = fileMenu_->addSeparator();
  exitAction_ = fileMenu_->addAction(tr("E&xit"));
  connect(exitAction_, &QAction::triggered, this, &FrameWindow::closeRequested);
  dataFolderAction_ = addFileCommand(tr("&Data folder..."));
  openDataFolderAction_ = addFileCommand(tr("&Open data folder"));
  recentDataFolders_ = new QMenu(tr("&Recent data folders"), fileMenu_);
  fileMenu_->insertMenu(exitSeparator_, recentDataFolders_);
  setRecentDataFolders({});
  fileMenu_->insertSeparator(exitSeparator_);
  convertFilesAction_ = addFileCommand(tr("&Convert files..."));
  // Converts each data set that arrives in the data folder, as the terminal converter's watch.
  watchAction_ = addFileCommand(tr("&Watch data folder"));
  watchAction_->setCheckable(true);
  // .ari files dropped from a file manager are converted as File > Convert files... does.
  setAcceptDrops(true);

  // Beside Graphic1, on by default; the user can hide it, float it or put it below.
  curves_ = new CurvesPane(this);
  curvesDock_ = new QDockWidget(tr("Curves"), this);
  curvesDock_->setObjectName(QStringLiteral("curves"));
  curvesDock_->setWidget(curves_);
  addDockWidget(Qt::RightDockWidgetArea, curvesDock_);
  QMenu* view = menuBar()->addMenu(tr("&View"));
  QAction* curvesShown = curvesDock_->toggleViewAction();
  curvesShown->setText(tr("&Curves"));
  view->addAction(curvesShown);

  QMenu* program = menuBar()->addMenu(tr("&Program"));
  pauseAction_ = program->addAction(tr("&Pause"));
  resumeAction_ = program->addAction(tr("&Resume"));
  setPauseActions(true, false);
  program->addSeparator();
  // Offered once a run has ended and the window stays open.
  newRunAction_ = program->addAction(tr("&New run"));
  newRunAction_->setShortcut(QKeySequence::New);
  newRunAction_->setEnabled(false);

  pending_ = new QLabel(this);
  statusWord_ = new QLabel(statusWord, this);
  folder_ = new QLabel(this);
  watch_ = new QLabel(this);
  statusBar()->addWidget(pending_, 1);
  statusBar()->addPermanentWidget(watch_);
  statusBar()->addPermanentWidget(folder_);
  statusBar()->addPermanentWidget(statusWord_);
  resize(1280, 720);
  resizeDocks({curvesDock_}, {480}, Qt::Horizontal);
}

DialogueView& FrameWindow::dialogue() {
  if (dialogue_ != nullptr) return *dialogue_;
  dialogue_ = new DialogueView(fixedFont());
  connect(dialogue_, &DialogueView::lineEntered, this, &FrameWindow::lineEntered);
  // Graphic1 carries the whole dialogue: it fills the frame from the start and follows its size,
  // and has no button to minimise or close it. Restored, it can be maximised again.
  dialogueWindow_ =
      area_->addSubWindow(dialogue_, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowMaximizeButtonHint);
  dialogueWindow_->setWindowTitle(QString::fromLatin1(kDialogueTitle));
  dialogueWindow_->installEventFilter(this);
  dialogueWindow_->showMaximized();
  dialogue_->setFocus();
  return *dialogue_;
}

// The local files and folders a drag carries; empty when it carries anything else.
static QStringList localPaths(const QMimeData* data) {
  QStringList paths;
  if (data == nullptr || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return {};
    paths.append(url.toLocalFile());
  }
  return paths;
}

void FrameWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!localPaths(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void FrameWindow::dropEvent(QDropEvent* event) {
  QStringList paths = localPaths(event->mimeData());
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  emit filesDropped(paths);
}

void FrameWindow::setStatusWord(const QString& word) { statusWord_->setText(word); }

void FrameWindow::setInputPending(bool pending) {
  pending_->setText(pending ? tr("Input pending in %1").arg(QString::fromLatin1(kDialogueTitle))
                            : QString());
}

void FrameWindow::setDataFolder(const QString& folder) {
  dataFolder_ = folder;
  folder_->setText(folder.isEmpty() ? QString() : QStringLiteral("d:\\data\\map\\ = ") + folder);
}

void FrameWindow::setWatchStatus(const QString& folder, qsizetype converted, qsizetype failed) {
  watch_->setText(
      folder.isEmpty()
          ? QString()
          : tr("Watching %1: %2 converted, %3 failed").arg(folder).arg(converted).arg(failed));
}

QString FrameWindow::watchText() const { return watch_->text(); }

QAction* FrameWindow::curvesAction() const { return curvesDock_->toggleViewAction(); }

QString FrameWindow::dataFolderText() const { return folder_->text(); }

void FrameWindow::setRecentDataFolders(const QStringList& folders) {
  recentDataFolders_->clear();
  for (const QString& folder : folders) {
    // The folder's name as it is: an & in it is no shortcut.
    QString shown = folder;
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* action = recentDataFolders_->addAction(shown);
    connect(action, &QAction::triggered, this,
            [this, folder] { emit recentDataFolderChosen(folder); });
  }
  recentDataFolders_->setEnabled(!folders.isEmpty());
}

QAction* FrameWindow::addFileCommand(const QString& text) {
  auto* action = new QAction(text, fileMenu_);
  fileMenu_->insertAction(exitSeparator_, action);
  return action;
}

void FrameWindow::setHostPathNote(const QString& note) { pending_->setText(note); }

void FrameWindow::setPauseActions(bool canPause, bool canResume) {
  pauseAction_->setEnabled(canPause);
  resumeAction_->setEnabled(canResume);
}

QString FrameWindow::statusWord() const { return statusWord_->text(); }

QString FrameWindow::pendingText() const { return pending_->text(); }

void FrameWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  emit closeRequested();
}

bool FrameWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == dialogueWindow_ && event->type() == QEvent::Close) {
    event->ignore();
    return true;
  }
  // The system menu, a key or a window manager could still minimise it: it comes back at once,
  // maximised, so that the dialogue is never reduced to a bar.
  if (watched == dialogueWindow_ && event->type() == QEvent::WindowStateChange &&
      dialogueWindow_->isMinimized()) {
    QMetaObject::invokeMethod(
        dialogueWindow_, [window = dialogueWindow_] { window->showMaximized(); },
        Qt::QueuedConnection);
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace ari2xls
