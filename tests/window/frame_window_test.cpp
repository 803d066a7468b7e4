// The frame window around the dialogue, as a user meets it: Graphic1 in the frame, the status bar
// and the File and Program menus. Runs under the offscreen platform.

#include <QAbstractButton>
#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QKeySequence>
#include <QLibraryInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>
#include <vector>

#include "window/data_folder_setting.h"
#include "window/window_session.h"
#include "window/window_translation.h"

using ari2xls::testing::kEndLimitMs;
using ari2xls::testing::shownBox;
using ari2xls::testing::WindowSession;

namespace {

// The child window that holds Graphic1, once the dialogue has shown its first line.
QMdiSubWindow* dialogueWindow(WindowSession& session) {
  if (session.dialogue() == nullptr) return nullptr;
  return qobject_cast<QMdiSubWindow*>(session.dialogue()->parentWidget());
}

// Takes the URLs the window hands the desktop to open, in place of a file manager.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
  ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

  QList<QUrl> opened;

 public slots:
  void open(const QUrl& url) { opened.append(url); }
};

// The text of the question box after a run that ended with `code`.
QString questionText(int code) {
  return QStringLiteral("Program Terminated with exit code %1\nExit Window?").arg(code);
}

// Clicks `button` of the box shown now.
void answer(QMessageBox::StandardButton button) {
  QMessageBox* box = shownBox();
  QVERIFY(box != nullptr);
  QTest::mouseClick(box->button(button), Qt::LeftButton);
}

// The table file of the sample data set.
QByteArray sampleTable() {
  QFile file(QStringLiteral(ARI2XLS_SAMPLE_DIR "/abcari.xls"));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Forgets the data folder and the recent folders a test has remembered.
void forgetDataFolders() {
  QSettings settings(QStringLiteral("ari2xls"), QStringLiteral("ari2xls-window"));
  settings.clear();
  settings.sync();
}

// The texts of the entries of `menu`.
QStringList entries(const QMenu& menu) {
  QStringList texts;
  for (const QAction* action : menu.actions()) texts.append(action->text());
  return texts;
}

}  // namespace

class FrameWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void graphic1FillsTheFrameAndCannotBeMinimisedOrClosed();
  void dataFolderIsShownFromTheStartAndOpensInTheFileManager();
  void recentDataFoldersAreRememberedAndChosenAgain();
  void fileCommandsGoBeforeExit();
  void newRunStartsTheDialogueAgainBelowTheEndedOne_data();
  void newRunStartsTheDialogueAgainBelowTheEndedOne();
  void closingDuringANewRunEndsWithOne();
  void menusAndTextsFollowTheLanguage_data();
  void menusAndTextsFollowTheLanguage();
};

void FrameWindowTest::graphic1FillsTheFrameAndCannotBeMinimisedOrClosed() {
  WindowSession session;
  session.start();
  QTRY_VERIFY(dialogueWindow(session) != nullptr);
  QMdiSubWindow* child = dialogueWindow(session);
  QCOMPARE(child->windowTitle(), QStringLiteral("Graphic1"));
  QVERIFY(child->isMaximized());
  QVERIFY(!(child->windowFlags() & Qt::WindowMinimizeButtonHint));
  QVERIFY(!(child->windowFlags() & Qt::WindowCloseButtonHint));
  QMdiArea* area = child->mdiArea();
  QTRY_COMPARE(child->geometry(), area->viewport()->rect());

  // It follows the frame's size.
  session.window().resize(session.window().size() + QSize(300, 200));
  QTRY_COMPARE(child->geometry(), area->viewport()->rect());

  // Minimised by other means (its system menu, a key), it comes back maximised.
  child->showMinimized();
  QTRY_VERIFY(child->isMaximized());
  QVERIFY(!child->isMinimized());
  QTRY_COMPARE(child->geometry(), area->viewport()->rect());

  // Closing it on its own is refused: the dialogue goes on in it.
  QVERIFY(!child->close());
  QVERIFY(child->isVisible());
  QTRY_COMPARE(session.window().pendingText(), QStringLiteral("Input pending in Graphic1"));
  session.typeLine(QStringLiteral("abc"));
  QTRY_COMPARE(session.dialogue()->lines().size(), 12);
}

void FrameWindowTest::dataFolderIsShownFromTheStartAndOpensInTheFileManager() {
  UrlCatcher catcher;
  WindowSession session;
  // Before the first line of the run: the folder on drive D, not only after a choice.
  QString folder = session.mapPath(QString()).chopped(1);
  QCOMPARE(session.window().dataFolder(), folder);
  QCOMPARE(session.window().dataFolderText(), QStringLiteral("d:\\data\\map\\ = ") + folder);
  session.window().openDataFolderAction()->trigger();
  QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(folder)});

  // A name a URL would read otherwise stays one folder's name.
  QTemporaryDir odd;
  QString oddFolder = odd.path() + QStringLiteral("/run #8?a=b");
  QVERIFY(QDir().mkpath(oddFolder));
  session.console().chooseDataFolder(oddFolder);
  QCOMPARE(session.window().dataFolderText(), QStringLiteral("d:\\data\\map\\ = ") + oddFolder);
  session.window().openDataFolderAction()->trigger();
  QCOMPARE(catcher.opened.size(), 2);
  QCOMPARE(catcher.opened[1].toLocalFile(), oddFolder);
  forgetDataFolders();
}

void FrameWindowTest::recentDataFoldersAreRememberedAndChosenAgain() {
  forgetDataFolders();
  std::vector<std::unique_ptr<QTemporaryDir>> folders;
  for (int i = 0; i < 7; ++i) folders.push_back(std::make_unique<QTemporaryDir>());
  QString drive;
  {
    WindowSession session;
    drive = session.window().dataFolder();
    QMenu& recent = *session.window().recentDataFoldersMenu();
    QVERIFY(!recent.isEnabled());
    session.console().chooseDataFolder(folders[0]->path());
    // The folder left is listed after the one chosen, so that the way back is one click.
    QCOMPARE(entries(recent), (QStringList{folders[0]->path(), drive}));
    for (int i = 1; i < 7; ++i) session.console().chooseDataFolder(folders[i]->path());
    QCOMPARE(entries(recent),
             (QStringList{folders[6]->path(), folders[5]->path(), folders[4]->path(),
                          folders[3]->path(), folders[2]->path()}));
  }
  // The next start lists them again; choosing one makes it the data folder and the latest.
  WindowSession session;
  QMenu& recent = *session.window().recentDataFoldersMenu();
  QVERIFY(recent.isEnabled());
  QCOMPARE(entries(recent).size(), ari2xls::DataFolderSetting::kRecentFolders);
  QString chosen;
  session.console().setDataFolderHandler(
      [&](std::string folder) { chosen = QString::fromStdString(folder); });
  recent.actions()[3]->trigger();
  QCOMPARE(chosen, folders[3]->path());
  QCOMPARE(session.window().dataFolder(), folders[3]->path());
  QCOMPARE(ari2xls::DataFolderSetting::load(), folders[3]->path());
  QCOMPARE(entries(recent).first(), folders[3]->path());
  QCOMPARE(entries(recent).size(), ari2xls::DataFolderSetting::kRecentFolders);
  QCOMPARE(entries(recent).count(folders[3]->path()), 1);
  forgetDataFolders();
}

void FrameWindowTest::fileCommandsGoBeforeExit() {
  WindowSession session;
  QAction* added = session.window().addFileCommand(QStringLiteral("&Something"));
  auto* file = qobject_cast<QMenu*>(session.window().exitAction()->parent());
  QVERIFY(file != nullptr);
  QList<QAction*> actions = file->actions();
  QCOMPARE(actions.last(), session.window().exitAction());
  QVERIFY(actions[actions.size() - 2]->isSeparator());
  QCOMPARE(actions[actions.size() - 3], added);
  QCOMPARE(actions.first(), session.window().dataFolderAction());
}

void FrameWindowTest::newRunStartsTheDialogueAgainBelowTheEndedOne_data() {
  QTest::addColumn<QString>("firstAnswer");
  QTest::addColumn<bool>("failed");
  QTest::newRow("after a normal end") << QStringLiteral("abc") << false;
  QTest::newRow("after a failure") << QStringLiteral("nofile") << true;
}

void FrameWindowTest::newRunStartsTheDialogueAgainBelowTheEndedOne() {
  QFETCH(QString, firstAnswer);
  QFETCH(bool, failed);
  WindowSession session;
  QAction* newRun = session.window().newRunAction();
  QCOMPARE(newRun->shortcut(), QKeySequence(QKeySequence::New));
  session.start();
  QTRY_COMPARE(session.window().pendingText(), QStringLiteral("Input pending in Graphic1"));
  QStringList banner = session.dialogue()->lines();
  QCOMPARE(banner.size(), 5);
  QVERIFY(!newRun->isEnabled());
  session.typeLine(firstAnswer);
  if (failed) {
    QTRY_VERIFY(shownBox() != nullptr);
    QCOMPARE(shownBox()->icon(), QMessageBox::Critical);
    answer(QMessageBox::Ok);
  } else {
    QTRY_COMPARE(session.dialogue()->lines().size(), 12);
    session.typeLine(QStringLiteral("0"));
  }
  QTRY_VERIFY(shownBox() != nullptr);
  QCOMPARE(shownBox()->text(), questionText(failed ? 1 : 0));
  // Finished, but the question is still up: no new run yet.
  QVERIFY(!newRun->isEnabled());
  answer(QMessageBox::No);
  QTRY_VERIFY(newRun->isEnabled());
  QStringList ended = session.dialogue()->lines();

  // Ctrl+N in the window: the earlier run stays above an empty line, the banner follows.
  session.window().activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&session.window()));
  QTest::keyClick(session.dialogue(), Qt::Key_N, Qt::ControlModifier);
  QTRY_COMPARE(session.window().pendingText(), QStringLiteral("Input pending in Graphic1"));
  QVERIFY(!newRun->isEnabled());
  QCOMPARE(session.window().statusWord(), QStringLiteral("Running"));
  QVERIFY(session.window().pauseAction()->isEnabled());
  QVERIFY(!session.dialogue()->isReadOnly());
  QCOMPARE(session.dialogue()->lines(), ended + QStringList{QString()} + banner);

  // The new run is a whole run of its own: its table, its question, its exit code.
  QFile::remove(session.mapPath(QStringLiteral("abcari.xls")));
  session.typeLine(QStringLiteral("abc"));
  QTRY_COMPARE(session.dialogue()->lines().size(), ended.size() + 1 + 12);
  QCOMPARE(session.mapFile(QStringLiteral("abcari.xls")), sampleTable());
  session.typeLine(QStringLiteral("0"));
  QTRY_VERIFY(shownBox() != nullptr);
  QCOMPARE(shownBox()->text(), questionText(0));
  QCOMPARE(session.window().statusWord(), QStringLiteral("Finished"));
  answer(QMessageBox::Yes);
  QTRY_VERIFY_WITH_TIMEOUT(session.ended, kEndLimitMs);
  QCOMPARE(session.endStatus, 0);
}

void FrameWindowTest::closingDuringANewRunEndsWithOne() {
  WindowSession session;
  session.start();
  QTRY_COMPARE(session.window().pendingText(), QStringLiteral("Input pending in Graphic1"));
  session.typeLine(QStringLiteral("abc"));
  QTRY_COMPARE(session.dialogue()->lines().size(), 12);
  session.typeLine(QStringLiteral("0"));
  QTRY_VERIFY(shownBox() != nullptr);
  answer(QMessageBox::No);
  QTRY_VERIFY(session.window().newRunAction()->isEnabled());
  session.window().newRunAction()->trigger();
  QTRY_COMPARE(session.window().pendingText(), QStringLiteral("Input pending in Graphic1"));
  // The ended run's status 0 is not the new run's: closed while it goes on, it ends with 1.
  session.window().exitAction()->trigger();
  QTRY_VERIFY_WITH_TIMEOUT(session.ended, kEndLimitMs);
  QCOMPARE(session.endStatus, 1);
}

void FrameWindowTest::menusAndTextsFollowTheLanguage_data() {
  QTest::addColumn<bool>("japanese");
  QTest::addColumn<QStringList>("menus");
  QTest::addColumn<QStringList>("fileCommands");
  QTest::addColumn<QString>("pending");
  QTest::addColumn<QString>("status");
  QTest::addColumn<QString>("curvesTitle");
  QTest::addColumn<QString>("watchItem");
  QTest::addColumn<QString>("watchStatus");
  QTest::newRow("English") << false
                           << QStringList{QStringLiteral("&File"), QStringLiteral("&View"),
                                          QStringLiteral("&Program")}
                           << QStringList{QStringLiteral("&Data folder..."),
                                          QStringLiteral("&Open data folder"),
                                          QStringLiteral("&Recent data folders")}
                           << QStringLiteral("Input pending in Graphic1")
                           << QStringLiteral("Running") << QStringLiteral("Curves")
                           << QStringLiteral("&Watch data folder")
                           << QStringLiteral("Watching /lab/run7: 2 converted, 1 failed");
  QTest::newRow("Japanese") << true
                            << QStringList{QStringLiteral("ファイル(&F)"),
                                           QStringLiteral("表示(&V)"),
                                           QStringLiteral("プログラム(&P)")}
                            << QStringList{QStringLiteral("データフォルダー(&D)..."),
                                           QStringLiteral("データフォルダーを開く(&O)"),
                                           QStringLiteral("最近のデータフォルダー(&R)")}
                            << QStringLiteral("Graphic1 で入力待ち") << QStringLiteral("実行中")
                            << QStringLiteral("曲線")
                            << QStringLiteral("データフォルダーを監視(&W)")
                            << QStringLiteral("/lab/run7 を監視中: 変換 2 件、失敗 1 件");
}

void FrameWindowTest::menusAndTextsFollowTheLanguage() {
  QFETCH(bool, japanese);
  QFETCH(QStringList, menus);
  QFETCH(QStringList, fileCommands);
  QFETCH(QString, pending);
  QFETCH(QString, status);
  QFETCH(QString, curvesTitle);
  QFETCH(QString, watchItem);
  QFETCH(QString, watchStatus);
  ari2xls::WindowTranslation translation(japanese);
  QCOMPARE(translation.translated(), japanese);
  WindowSession session(WindowSession::Options{.japanese = japanese});
  QStringList shownMenus;
  for (QAction* menu : session.window().menuBar()->actions()) shownMenus.append(menu->text());
  QCOMPARE(shownMenus, menus);
  auto* file = qobject_cast<QMenu*>(session.window().exitAction()->parent());
  QStringList shownCommands;
  for (QAction* action : file->actions().mid(0, 3)) shownCommands.append(action->text());
  QCOMPARE(shownCommands, fileCommands);
  QCOMPARE(session.window().curvesDock()->windowTitle(), curvesTitle);
  QCOMPARE(session.window().watchAction()->text(), watchItem);
  session.window().setWatchStatus(QStringLiteral("/lab/run7"), 2, 1);
  QCOMPARE(session.window().watchText(), watchStatus);
  session.window().setWatchStatus(QString(), 0, 0);
  session.start();
  QTRY_COMPARE(session.window().pendingText(), pending);
  QCOMPARE(session.window().statusWord(), status);
  // The boxes' buttons are Qt's own texts, from Qt's translations where they are installed.
  if (japanese && QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                                QStringLiteral("/qtbase_ja.qm"))) {
    session.typeLine(QStringLiteral("abc"));
    QTRY_COMPARE(session.dialogue()->lines().size(), 12);
    session.typeLine(QStringLiteral("0"));
    QTRY_VERIFY(shownBox() != nullptr);
    QVERIFY2(shownBox()->button(QMessageBox::No)->text().contains(QStringLiteral("いいえ")),
             qPrintable(shownBox()->button(QMessageBox::No)->text()));
  }
}

int runFrameWindowTests(int argc, char** argv) {
  FrameWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "frame_window_test.moc"
