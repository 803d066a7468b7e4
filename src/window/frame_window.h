#ifndef ARI2XLS_WINDOW_FRAME_WINDOW_H_
#define ARI2XLS_WINDOW_FRAME_WINDOW_H_

#include <QMainWindow>
#include <QString>
#include <QStringList>

class QAction;
class QCloseEvent;
class QDockWidget;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace ari2xls {

class CurvesPane;
class DialogueView;

/// The converter's frame window: the menu bar (File with the data folder's commands and Exit,
/// Program with Pause, Resume and New run), the status bar (the status word, whether input is
/// pending and the data folder) and the area that holds the text child window Graphic1.
class FrameWindow : public QMainWindow {
  Q_OBJECT

 public:
  /// The title of the text child window.
  static constexpr const char* kDialogueTitle = "Graphic1";

  /// A frame titled `title` whose status bar shows `statusWord`.
  FrameWindow(const QString& title, const QString& statusWord);

  /// Graphic1, created on the first call.
  DialogueView& dialogue();
  /// Graphic1, or null while it has not been created.
  DialogueView* dialogueIfShown() const { return dialogue_; }
  /// Shows `word` as the status word.
  void setStatusWord(const QString& word);
  /// Whether the status bar says that the program waits for typed input in Graphic1.
  void setInputPending(bool pending);
  /// Shows which host folder stands for d:\data\map\.
  void setDataFolder(const QString& folder);
  /// Lists `folders` under File > Recent data folders, the latest first.
  void setRecentDataFolders(const QStringList& folders);
  /// Adds a command to the File menu, after those already there and before Exit.
  QAction* addFileCommand(const QString& text);
  /// The folder shown by setDataFolder().
  QString dataFolder() const { return dataFolder_; }
  /// Shows in the status bar that `folder` is watched, with the data sets `converted` and
  /// `failed` since the watch began; an empty `folder` for no watch.
  void setWatchStatus(const QString& folder, qsizetype converted, qsizetype failed);
  /// The text of the status bar's watch part, empty while no folder is watched.
  QString watchText() const;
  /// Shows, in place of the pending note, which host file a diagnostic's name stood for.
  void setHostPathNote(const QString& note);
  /// Enables Pause and Resume as the program's state allows: `canPause` while it runs,
  /// `canResume` while it is paused.
  void setPauseActions(bool canPause, bool canResume);

  /// The status word shown.
  QString statusWord() const;
  /// The text of the status bar's message part ("Input pending in Graphic1" or empty).
  QString pendingText() const;
  /// The menu commands, for the console to connect and for tests to trigger.
  QAction* exitAction() const { return exitAction_; }
  QAction* pauseAction() const { return pauseAction_; }
  QAction* resumeAction() const { return resumeAction_; }
  QAction* newRunAction() const { return newRunAction_; }
  /// View > Curves: shows and hides the curves pane.
  QAction* curvesAction() const;
  /// The pane with the curves of the last data set.
  CurvesPane& curves() { return *curves_; }
  /// The dock the curves pane stands in.
  QDockWidget* curvesDock() const { return curvesDock_; }
  QAction* dataFolderAction() const { return dataFolderAction_; }
  QAction* openDataFolderAction() const { return openDataFolderAction_; }
  QAction* convertFilesAction() const { return convertFilesAction_; }
  /// File > Watch data folder: checked while the data folder is watched.
  QAction* watchAction() const { return watchAction_; }
  /// File > Recent data folders.
  QMenu* recentDataFoldersMenu() const { return recentDataFolders_; }
  /// The text of the status bar's data folder part.
  QString dataFolderText() const;

 signals:
  /// The user asked to close the window (its close button or File > Exit). The window stays
  /// until the console has closed the units.
  void closeRequested();
  /// The user pressed Enter on `line` in Graphic1.
  void lineEntered(const QString& line);
  /// The user chose `folder` under File > Recent data folders.
  void recentDataFolderChosen(const QString& folder);
  /// The user dropped the local files or folders `paths` onto the window.
  void filesDropped(const QStringList& paths);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QMdiArea* area_ = nullptr;
  QMdiSubWindow* dialogueWindow_ = nullptr;
  DialogueView* dialogue_ = nullptr;
  QLabel* statusWord_ = nullptr;
  QLabel* pending_ = nullptr;
  QLabel* folder_ = nullptr;
  QLabel* watch_ = nullptr;
  QString dataFolder_;
  QAction* exitAction_ = nullptr;
  QAction* pauseAction_ = nullptr;
  QAction* resumeAction_ = nullptr;
  QAction* newRunAction_ = nullptr;
  CurvesPane* curves_ = nullptr;
  QDockWidget* curvesDock_ = nullptr;
  QAction* dataFolderAction_ = nullptr;
  QAction* openDataFolderAction_ = nullptr;
  QAction* convertFilesAction_ = nullptr;
  QAction* watchAction_ = nullptr;
  QMenu* fileMenu_ = nullptr;
  QMenu* recentDataFolders_ = nullptr;
  /// The separator above Exit: the File menu's commands go before it.
  QAction* exitSeparator_ = nullptr;
};

}  // namespace ari2xls

#endif  // ARI2XLS_WINDOW_FRAME_WINDOW_H_
