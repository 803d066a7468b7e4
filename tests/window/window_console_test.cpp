// The converter in a window, driven as a user drives it: typing into Graphic1, the menu, the
// boxes. Runs under the offscreen platform.

#include <signal.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <chrono>
#include <thread>

#include "window/data_folder_setting.h"
#include "window/fixed_font.h"
#include "window/window_session.h"

using ari2xls::testing::kEndLimitMs;
using ari2xls::testing::shownBox;
using ari2xls::testing::WindowSession;

namespace {

// The lines of the worked example, as the terminal shows them on a UTF-8 terminal.
const QString kBanner1 = QStringLiteral("ariデータをexcel fileに変換するプログラムです。");
const QString kReadingRaw =
    QStringLiteral(" reading a file    :d:\\data\\map\\abc.ari              ");

// The texts of the question box after a run that ended with `code`.
QString questionText(int code) {
  return QStringLiteral("Program Terminated with exit code %1\nExit Window?").arg(code);
}

// Clicks `button` of the box shown now.
void answer(QMessageBox::StandardButton button) {
  QMessageBox* box = shownBox();
  QVERIFY(box != nullptr);
  QTest::mouseClick(box->button(button), Qt::LeftButton);
}

// Starts `session`, types the data set name abc and presses Pause while the program's thread is
// held at the session's hold, then lets it go on until the pause holds the program.
void pauseWhileHeld(WindowSession& session) {
  session.start();
  QTRY_COMPARE(session.window().pendingText(), QStringLiteral("Input pending in Graphic1"));
  session.typeLine(QStringLiteral("abc"));
  QTRY_VERIFY(session.holder().holding());
  session.window().pauseAction()->trigger();
  session.holder().release();
  QTRY_VERIFY(session.console().gate().holdsProgram());
}

// The console lines of the terminal converter for `input` over the sample data set, and its
// table file.
struct TerminalRun {
  QStringList lines;
  QByteArray table;
};

TerminalRun runTerminalConverter(const QByteArray& input) {
  TerminalRun run;
  QTemporaryDir dir;
  QDir(dir.path()).mkpath(QStringLiteral("data/map"));
  for (const char* name : {"abc.ari", "abc.se"}) {
    QFile::copy(QStringLiteral(ARI2XLS_SAMPLE_DIR "/") + QLatin1String(name),
                dir.path() + QStringLiteral("/data/map/") + QLatin1String(name));
  }
  QProcess process;
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  environment.insert(QStringLiteral("ARI2XLS_DRIVE_D"), dir.path());
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(ARI2XLS_BINARY), {});
  process.write(input);
  process.closeWriteChannel();
  if (!process.waitForFinished(10000)) return run;
  QString out = QString::fromUtf8(process.readAllStandardOutput());
  run.lines = out.split(QLatin1Char('\n'));
  if (!run.lines.isEmpty() && run.lines.last().isEmpty()) run.lines.removeLast();
  QFile table(dir.path() + QStringLiteral("/data/map/abcari.xls"));
  if (table.open(QIODevice::ReadOnly)) run.table = table.readAll();
  return run;
}

// Saves the screen around `window` as the PNG file ARI2XLS_SCREENSHOT names, if it is set: a
// picture of the window as a user sees it, boxes included.
void saveScreenshot(QWidget& window) {
  QByteArray path = qgetenv("ARI2XLS_SCREENSHOT");
  if (path.isEmpty()) return;
  QTest::qWait(200);
  QRect area = window.frameGeometry();
  QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                              area.height());
  QVERIFY(shot.save(QString::fromLocal8Bit(path), "PNG"));
}

// True when the font draws narrow and wide letters at one width.
bool isFixedPitch(const QFont& font) {
  QFontMetrics metrics(font);
  int width = metrics.horizontalAdvance(QLatin1Char('i'));
  for (QChar c : QStringLiteral("W0 .:|M")) {
    if (metrics.horizontalAdvance(c) != width) return false;
  }
  return true;
}

QByteArray sampleTable() {
  QFile file(QStringLiteral(ARI2XLS_SAMPLE_DIR "/abcari.xls"));
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

}  // namespace

class WindowConsoleTest : public QObject {
  Q_OBJECT

 private slots:
  void workedExampleMatchesTerminalConverter();
  void statusWordFollowsTheRun();
  void missingRawChannelFileShowsErrorBoxThenQuestion();
  void hostPathNoteQuotesALineEnd();
  void pauseHoldsTheConversionAndResumeFinishesIt();
  void closingMidTableCompletesItClosesUnitsAndEndsWithOne();
  void closingWhilePausedInAnOpenDoesNotHang();
  void closeStatusFollowsRunAndSignal_data();
  void closeStatusFollowsRunAndSignal();
  void japaneseTextsShowAsJapanese();
  void typedLineReachesTheProgramAsCodePage932_data();
  void typedLineReachesTheProgramAsCodePage932();
  void dataFolderChosenAppliesFromTheNextDataSetAndIsRemembered();
  void typingNeverChangesLinesAlreadySent();
  void longSessionKeepsTheLastTenThousandLines();
  void fileSystemPassesReplacementsOn();
};

void WindowConsoleTest::workedExampleMatchesTerminalConverter() {
  WindowSession session;
  session.start();
  QCOMPARE(session.window().windowTitle(), QStringLiteral("ari2xls-window"));
  QTRY_VERIFY(session.dialogue() != nullptr);
  QCOMPARE(session.dialogue()->parentWidget()->windowTitle(), QStringLiteral("Graphic1"));
  QTRY_COMPARE(session.window().pendingText(), QStringLiteral("Input pending in Graphic1"));
  session.typeLine(QStringLiteral("abc"));
  QTRY_VERIFY(session.dialogue()->lines().size() == 12);
  session.typeLine(QStringLiteral("0"));
  QTRY_VERIFY(shownBox() != nullptr);

  QMessageBox* box = shownBox();
  QCOMPARE(box->windowTitle(), QStringLiteral("ari2xls-window"));
  QCOMPARE(box->text(), questionText(0));
  QCOMPARE(box->icon(), QMessageBox::Warning);
  QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
  QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
  QVERIFY(box->isModal());
  saveScreenshot(session.window());

  QStringList lines = session.dialogue()->lines();
  QCOMPARE(lines.size(), 13);
  QCOMPARE(lines[5], QStringLiteral("abc"));
  QCOMPARE(lines[12], QStringLiteral("0"));
  QCOMPARE(lines[6], kReadingRaw);
  QCOMPARE(lines[9], QStringLiteral("      1     22      2      3"));
  TerminalRun terminal = runTerminalConverter("abc\n0\n");
  QStringList shown = lines;
  shown.removeAt(12);
  shown.removeAt(5);
  QCOMPARE(shown, terminal.lines);
  QCOMPARE(session.mapFile(QStringLiteral("abcari.xls")), terminal.table);
  QCOMPARE(terminal.table, sampleTable());

  // Enter answers No: the window stays with everything in it, and nothing more is read.
  QTest::keyClick(box, Qt::Key_Return);
  QTRY_VERIFY(shownBox() == nullptr);
  QTest::qWait(50);
  QVERIFY(!session.ended);
  QVERIFY(session.window().isVisible());
  QCOMPARE(session.dialogue()->lines(), lines);
  QVERIFY(session.dialogue()->isReadOnly());
  QCOMPARE(session.window().statusWord(), QStringLiteral("Finished"));
}

void WindowConsoleTest::statusWordFollowsTheRun() {
  WindowSession session;
  QCOMPARE(session.window().statusWord(), QStringLiteral("Running"));
  QCOMPARE(session.window().pendingText(), QString());
  session.start();
  QTRY_COMPARE(session.window().pendingText(), QStringLiteral("Input pending in Graphic1"));
  QCOMPARE(session.window().statusWord(), QStringLiteral("Running"));
  QCOMPARE(session.dialogue()->lines().size(), 5);
  session.typeLine(QStringLiteral("abc"));
  QTRY_COMPARE(session.dialogue()->lines().size(), 12);
  // Awaiting the answer to the continue prompt.
  QTRY_COMPARE(session.window().pendingText(), QStringLiteral("Input pending in Graphic1"));
  session.typeLine(QStringLiteral("0"));
  QTRY_VERIFY(shownBox() != nullptr);
  QCOMPARE(session.window().statusWord(), QStringLiteral("Finished"));
  QCOMPARE(session.window().pendingText(), QString());
  QVERIFY(!session.window().pauseAction()->isEnabled());
  QVERIFY(!session.window().resumeAction()->isEnabled());
  // Finished stays: the menu can no longer change it.
  session.window().pauseAction()->trigger();
  QCOMPARE(session.window().statusWord(), QStringLiteral("Finished"));
}

void WindowConsoleTest::missingRawChannelFileShowsErrorBoxThenQuestion() {
  WindowSession session;
  session.start();
  QTRY_COMPARE(session.window().pendingText(), QStringLiteral("Input pending in Graphic1"));
  session.typeLine(QStringLiteral("nofile"));
  QTRY_VERIFY(shownBox() != nullptr);
  QMessageBox* box = shownBox();
  QCOMPARE(box->windowTitle(), QStringLiteral("Orvane run-time error "));
  QCOMPARE(box->icon(), QMessageBox::Critical);
  QCOMPARE(box->standardButtons(), QMessageBox::Ok);
  QStringList text = box->text().split(QLatin1Char('\n'));
  QCOMPARE(text[0], QStringLiteral("kovan: severe (29): file not found, unit 8, file "
                                   "d:\\data\\map\\nofile.ari"));
  QVERIFY2(text.size() > 2 && text[1].startsWith(QStringLiteral("Image ")), qPrintable(text[1]));
  auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  QVERIFY(label != nullptr);
  QVERIFY(isFixedPitch(label->font()));
  // Nothing of the diagnostic is written into Graphic1.
  QCOMPARE(session.dialogue()->lines().last(),
           QStringLiteral(" reading a file    :d:\\data\\map\\nofile.ari           "));
  QCOMPARE(session.window().statusWord(), QStringLiteral("Running"));

  answer(QMessageBox::Ok);
  QTRY_VERIFY(shownBox() != nullptr && shownBox()->text() == questionText(1));
  QCOMPARE(session.window().statusWord(), QStringLiteral("Finished"));
  QVERIFY(!session.units().unit(8).connected());
  // Beside the question: which host file the DOS name stood for.
  QCOMPARE(session.window().pendingText(), QStringLiteral("d:\\data\\map\\nofile.ari is ") +
                                               session.mapPath(QStringLiteral("nofile.ari")));

  // Yes closes the window after a moment; the failed run ends with status 1.
  auto answered = std::chrono::steady_clock::now();
  answer(QMessageBox::Yes);
  QTRY_VERIFY_WITH_TIMEOUT(session.ended, kEndLimitMs);
  QVERIFY(std::chrono::steady_clock::now() - answered >= std::chrono::milliseconds(20));
  QCOMPARE(session.endStatus, 1);
  QCOMPARE(session.endSignal, 0);
  QVERIFY(!session.window().isVisible());
}

void WindowConsoleTest::hostPathNoteQuotesALineEnd() {
  WindowSession session;
  const QString folder = session.driveRoot() + QStringLiteral("/lab\nx");
  QVERIFY(QDir().mkpath(folder));
  session.dataFolder().choose(QFile::encodeName(folder).toStdString());
  session.start();
  QTRY_COMPARE(session.window().pendingText(), QStringLiteral("Input pending in Graphic1"));
  session.typeLine(QStringLiteral("nofile"));
  QTRY_VERIFY(shownBox() != nullptr);
  answer(QMessageBox::Ok);
  QTRY_VERIFY(shownBox() != nullptr && shownBox()->text() == questionText(1));
  // The status bar holds one line: the folder's line end is shown as the shell would write it.
  QCOMPARE(session.window().pendingText(), QStringLiteral("d:\\data\\map\\nofile.ari is '") +
                                               session.driveRoot() +
                                               QStringLiteral("/lab'$'\\n''x/nofile.ari'"));
  answer(QMessageBox::Yes);
  QTRY_VERIFY_WITH_TIMEOUT(session.ended, kEndLimitMs);
}

void WindowConsoleTest::pauseHoldsTheConversionAndResumeFinishesIt() {
  WindowSession session;
  session.start();
  QTRY_COMPARE(session.window().pendingText(), QStringLiteral("Input pending in Graphic1"));
  QVERIFY(session.window().pauseAction()->isEnabled());
  QVERIFY(!session.window().resumeAction()->isEnabled());
  session.window().pauseAction()->trigger();
  QCOMPARE(session.window().statusWord(), QStringLiteral("Paused"));
  QVERIFY(!session.window().pauseAction()->isEnabled());
  QVERIFY(session.window().resumeAction()->isEnabled());

  // The name is taken; the program stops before its next step, the first reading line.
  session.typeLine(QStringLiteral("abc"));
  QTRY_VERIFY(session.console().gate().holdsProgram());
  QCOMPARE(session.dialogue()->lines().size(), 6);
  QCOMPARE(session.dialogue()->lines().last(), QStringLiteral("abc"));
  QVERIFY(session.mapFile(QStringLiteral("abcari.xls")).isEmpty());
  QCOMPARE(session.window().statusWord(), QStringLiteral("Paused"));

  session.window().resumeAction()->trigger();
  QCOMPARE(session.window().statusWord(), QStringLiteral("Running"));
  QTRY_COMPARE(session.dialogue()->lines().size(), 12);
  QCOMPARE(session.mapFile(QStringLiteral("abcari.xls")), sampleTable());
  session.typeLine(QStringLiteral("0"));
  QTRY_VERIFY(shownBox() != nullptr && shownBox()->text() == questionText(0));
}

void WindowConsoleTest::closingMidTableCompletesItClosesUnitsAndEndsWithOne() {
  WindowSession session({.hold = ari2xls::testing::HoldAt::kFirstWrite});
  // The first record of the table is on its way; pausing then holds the program at the table's
  // next operation, with unit 10 open and the table cut short.
  pauseWhileHeld(session);
  if (QTest::currentTestFailed()) return;
  QVERIFY(session.units().unit(10).connected());
  QVERIFY(session.mapFile(QStringLiteral("abcari.xls")).size() < sampleTable().size());

  session.window().close();
  QVERIFY(session.ended);
  QCOMPARE(session.endStatus, 1);
  QCOMPARE(session.endSignal, 0);
  QVERIFY(!session.window().isVisible());
  // The process would have ended only with the table complete, never cut.
  QCOMPARE(session.tableAtEnd, sampleTable());
  // The table is closed; nothing else of the program goes on.
  QTRY_VERIFY(!session.units().unit(10).connected());
  QCOMPARE(session.mapFile(QStringLiteral("abcari.xls")), sampleTable());
  QTRY_VERIFY(session.console().gate().holdsProgram());
  for (int unit : {8, 9, 10, -3}) QVERIFY2(!session.units().unit(unit).connected(), "unit open");
  QCOMPARE(session.dialogue()->lines().size(), 11);
}

void WindowConsoleTest::closingWhilePausedInAnOpenDoesNotHang() {
  WindowSession session({.hold = ari2xls::testing::HoldAt::kFirstNaming});
  // Held inside the unit table's open of the raw channel file, then paused at the file system:
  // closing must not wait on the open for ever.
  pauseWhileHeld(session);
  if (QTest::currentTestFailed()) return;
  session.window().close();
  QVERIFY(session.ended);
  QCOMPARE(session.endStatus, 1);
  QTRY_VERIFY(session.console().gate().holdsProgram());
  QVERIFY(!session.units().unit(8).connected());
  QVERIFY(!QFile::exists(session.mapPath(QStringLiteral("abcari.xls"))));
}

void WindowConsoleTest::closeStatusFollowsRunAndSignal_data() {
  QTest::addColumn<bool>("runEnded");
  QTest::addColumn<int>("signal");
  QTest::addColumn<int>("status");
  QTest::addColumn<int>("dieBy");
  QTest::newRow("window closed while running") << false << 0 << 1 << 0;
  QTest::newRow("SIGTERM while running") << false << SIGTERM << 1 << SIGTERM;
  QTest::newRow("SIGHUP while running") << false << SIGHUP << 1 << SIGHUP;
  QTest::newRow("window closed after a normal end") << true << 0 << 0 << 0;
  QTest::newRow("SIGINT after a normal end") << true << SIGINT << 0 << 0;
}

void WindowConsoleTest::closeStatusFollowsRunAndSignal() {
  QFETCH(bool, runEnded);
  QFETCH(int, signal);
  QFETCH(int, status);
  QFETCH(int, dieBy);
  WindowSession session;
  session.start();
  QTRY_COMPARE(session.window().pendingText(), QStringLiteral("Input pending in Graphic1"));
  if (runEnded) {
    session.typeLine(QStringLiteral("abc"));
    session.typeLine(QStringLiteral("0"));
    QTRY_VERIFY(shownBox() != nullptr);
    answer(QMessageBox::No);
    QTRY_VERIFY(session.dialogue()->isReadOnly());
  }
  session.console().closeWindow(signal);
  QVERIFY(session.ended);
  QCOMPARE(session.endStatus, status);
  QCOMPARE(session.endSignal, dieBy);
  // The console units were closed, except the one the waiting read holds.
  QVERIFY(!session.units().unit(-2).connected());
  QCOMPARE(session.units().unit(-3).connected(), !runEnded);
}

void WindowConsoleTest::japaneseTextsShowAsJapanese() {
  WindowSession session({.japanese = true});
  QCOMPARE(session.window().statusWord(), QStringLiteral("実行中"));
  session.start();
  QTRY_COMPARE(session.window().pendingText(), QStringLiteral("Input pending in Graphic1"));
  QStringList lines = session.dialogue()->lines();
  QCOMPARE(lines[1], QStringLiteral(" ariデータをexcel fileに変換するプログラムです。"));
  QCOMPARE(lines[2], QStringLiteral(" ariデータがd:\\data\\map\\にあることを確認して下さい。"));
  QCOMPARE(lines[4], QStringLiteral(" ariデータファイルを入力してください (xxx.ari):"));
  // Drawn by the dialogue's own fixed-width font, not by boxes of a font that lacks them.
  QFontMetrics metrics(session.dialogue()->font());
  QVERIFY(isFixedPitch(session.dialogue()->font()));
  for (char32_t c : lines[1].toUcs4()) QVERIFY2(metrics.inFontUcs4(c), "glyph missing");
  // A Japanese character takes two columns of the grid, so the lines stand in columns.
  QCOMPARE(metrics.horizontalAdvance(QStringLiteral("デ")),
           2 * metrics.horizontalAdvance(QStringLiteral("a")));

  session.window().pauseAction()->trigger();
  QCOMPARE(session.window().statusWord(), QStringLiteral("一時停止中"));
  session.window().resumeAction()->trigger();
  session.typeLine(QStringLiteral("abc"));
  session.typeLine(QStringLiteral("0"));
  QTRY_VERIFY(shownBox() != nullptr);
  QCOMPARE(shownBox()->text(),
           QStringLiteral("ﾌﾟﾛｸﾞﾗﾑは終了しました. 終了ｺｰﾄﾞ = 0\nMarlow を終了しますか?"));
  QCOMPARE(session.window().statusWord(), QStringLiteral("終了"));
}

void WindowConsoleTest::typedLineReachesTheProgramAsCodePage932_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("diagnostic");
  QTest::newRow("Japanese name") << QStringLiteral("データ")
                                 << QStringLiteral(
                                        "kovan: severe (29): file not found, unit 8, "
                                        "file d:\\data\\map\\データ.ari");
  QTest::newRow("character code page 932 lacks")
      << QStringLiteral("ab\U0001F600")
      << QStringLiteral(
             "kovan: severe (43): file name specification error, unit 8, "
             "file d:\\data\\map\\ab?.ari");
  QTest::newRow("line beyond the bound")
      << QString(70000, QLatin1Char('a'))
      << QStringLiteral("kovan: severe (22): input record too long, unit -3, file CONIN$");
}

void WindowConsoleTest::typedLineReachesTheProgramAsCodePage932() {
  QFETCH(QString, typed);
  QFETCH(QString, diagnostic);
  WindowSession session;
  session.start();
  QTRY_COMPARE(session.window().pendingText(), QStringLiteral("Input pending in Graphic1"));
  QGuiApplication::clipboard()->setText(typed + QLatin1Char('\n'));
  QTest::keyClick(session.dialogue(), Qt::Key_V, Qt::ControlModifier);
  QTRY_VERIFY(shownBox() != nullptr);
  QCOMPARE(shownBox()->text().section(QLatin1Char('\n'), 0, 0), diagnostic);
}

void WindowConsoleTest::dataFolderChosenAppliesFromTheNextDataSetAndIsRemembered() {
  QTemporaryDir other;
  for (const char* name : {"abc.ari", "abc.se"}) {
    QFile::copy(QStringLiteral(ARI2XLS_SAMPLE_DIR "/") + QLatin1String(name),
                other.path() + QStringLiteral("/def") + QLatin1String(name).mid(3));
  }
  WindowSession session;
  session.console().setDataFolderHandler(
      [&](std::string folder) { session.dataFolder().choose(std::move(folder)); });
  session.start();
  QTRY_COMPARE(session.window().pendingText(), QStringLiteral("Input pending in Graphic1"));
  session.window().pauseAction()->trigger();
  session.typeLine(QStringLiteral("abc"));
  QTRY_VERIFY(session.console().gate().holdsProgram());

  // Chosen while the data set abc is under way: abc still goes to d:\data\map\ on drive D.
  // The dialog opens at the folder in use.
  session.window().dataFolderAction()->trigger();
  auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  QVERIFY(dialog != nullptr);
  QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
  QCOMPARE(dialog->directory().absolutePath(), session.mapPath(QString()).chopped(1));
  dialog->setDirectory(other.path());
  static_cast<QDialog*>(dialog)->accept();  // as the dialog's Choose button does
  QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
  QCOMPARE(ari2xls::DataFolderSetting::load(), other.path());
  QVERIFY(session.window().dataFolder() == other.path());

  session.window().resumeAction()->trigger();
  QTRY_COMPARE(session.dialogue()->lines().size(), 12);
  QCOMPARE(session.mapFile(QStringLiteral("abcari.xls")), sampleTable());
  QVERIFY(!QFile::exists(other.path() + QStringLiteral("/abcari.xls")));

  session.typeLine(QStringLiteral("1"));
  QTRY_COMPARE(session.dialogue()->lines().size(), 14);
  session.typeLine(QStringLiteral("def"));
  QTRY_COMPARE(session.dialogue()->lines().size(), 21);
  QFile table(other.path() + QStringLiteral("/defari.xls"));
  QVERIFY(table.open(QIODevice::ReadOnly));
  QCOMPARE(table.readAll(), sampleTable());
  QVERIFY(!QFile::exists(session.mapPath(QStringLiteral("def.se"))));
  ari2xls::DataFolderSetting::save(QString());
}

void WindowConsoleTest::typingNeverChangesLinesAlreadySent() {
  ari2xls::DialogueView view(ari2xls::fixedFont());
  QStringList sent;
  connect(&view, &ari2xls::DialogueView::lineEntered, [&](const QString& line) { sent << line; });
  view.show();
  view.appendOutputLine(QStringLiteral(" prompt:"));
  QTest::keyClicks(&view, QStringLiteral("ab"));
  // Output arriving while the user types goes above the line being typed.
  view.appendOutputLine(QStringLiteral(" more"));
  QCOMPARE(view.typedText(), QStringLiteral("ab"));

  QTest::keyClick(&view, Qt::Key_Backspace);
  QTest::keyClick(&view, Qt::Key_Backspace);
  QTest::keyClick(&view, Qt::Key_Backspace);  // at the start of the input line: nothing
  QCOMPARE(view.lines(), QStringList({QStringLiteral(" prompt:"), QStringLiteral(" more")}));
  QCOMPARE(view.typedText(), QString());

  // A cursor in the lines above types on the input line; a selection there is never cut.
  QTextCursor cursor = view.textCursor();
  cursor.setPosition(2);
  cursor.setPosition(5, QTextCursor::KeepAnchor);
  view.setTextCursor(cursor);
  QTest::keyClick(&view, Qt::Key_Delete);
  QTest::keyClicks(&view, QStringLiteral("xy"));
  QCOMPARE(view.lines(), QStringList({QStringLiteral(" prompt:"), QStringLiteral(" more")}));
  QCOMPARE(view.typedText(), QStringLiteral("xy"));

  // Pasted lines are sent one by one; the rest stays typed.
  QGuiApplication::clipboard()->setText(QStringLiteral("1\r\n2\n3"));
  QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(sent, QStringList({QStringLiteral("xy1"), QStringLiteral("2")}));
  QCOMPARE(view.typedText(), QStringLiteral("3"));
  QTest::keyClick(&view, Qt::Key_Enter);
  QCOMPARE(sent.last(), QStringLiteral("3"));
  QCOMPARE(view.lines().size(), 5);
}

void WindowConsoleTest::longSessionKeepsTheLastTenThousandLines() {
  // 1,500 data sets typed ahead in one paste: some 10,500 output lines after the 3,001 typed.
  QString typed = QStringLiteral("abc\n1\n").repeated(1499) + QStringLiteral("abc\n0\n");
  TerminalRun terminal = runTerminalConverter(typed.toUtf8());
  QVERIFY(terminal.lines.size() > 10000);
  WindowSession session;
  session.start();
  QTRY_COMPARE(session.window().pendingText(), QStringLiteral("Input pending in Graphic1"));
  QGuiApplication::clipboard()->setText(typed);
  QTest::keyClick(session.dialogue(), Qt::Key_V, Qt::ControlModifier);
  // Typed on the input line while the top of Graphic1 goes: it stays as typed.
  QTest::keyClicks(session.dialogue(), QStringLiteral("xyz"));
  // Out of sight the window paints nothing: Graphic1's lines are kept all the same.
  session.window().hide();
  // The window's own event loop, as the application runs it, until the end-of-run question:
  // QTRY's waits let queued calls through only between their sleeps.
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&loop] {
    if (shownBox() != nullptr) loop.quit();
  });
  poll.start(20);
  QTimer::singleShot(120000, &loop, &QEventLoop::quit);
  loop.exec();
  QVERIFY(shownBox() != nullptr);
  QCOMPARE(shownBox()->text(), questionText(0));

  // The oldest lines (the initial ones and the typed ones, all above the output) are gone; the
  // last 10,000 are the terminal's last 10,000.
  QStringList lines = session.dialogue()->lines();
  QCOMPARE(lines.size(), 10000);
  QCOMPARE(lines, terminal.lines.mid(terminal.lines.size() - 10000));
  QCOMPARE(session.dialogue()->typedText(), QStringLiteral("xyz"));
  QCOMPARE(session.mapFile(QStringLiteral("abcari.xls")), sampleTable());
  answer(QMessageBox::No);
}

void WindowConsoleTest::fileSystemPassesReplacementsOn() {
  // The workbook replaces its file whole through the window's file system.
  QTemporaryDir dir;
  QDir(dir.path()).mkpath(QStringLiteral("data/map"));
  QFile old(dir.path() + QStringLiteral("/data/map/abcari.xlsx"));
  QVERIFY(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  ari2xls::DriveMap drives;
  drives.set('d', dir.path().toStdString());
  ari2xls::PosixFileSystem host(std::move(drives), "UTF-8");
  ari2xls::ProgramGate gate;
  ari2xls::WindowFileSystem files(host, gate);
  ari2xls::OpenResult replacement = files.openReplacement("d:\\data\\map\\abcari.xlsx");
  QVERIFY(replacement.handle >= 0);
  QCOMPARE(files.write(replacement.handle, "new", 3), 0u);
  QCOMPARE(files.commitReplacement(replacement.handle), 0u);
  QVERIFY(old.open(QIODevice::ReadOnly));
  QCOMPARE(old.readAll(), QByteArray("new"));
}

int runWindowConsoleTests(int argc, char** argv) {
  WindowConsoleTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_console_test.moc"
