// Files dropped onto the window, chosen with File > Convert files... or named on its command
// line: converted as the batch converts them, while the dialogue waits. Runs under the offscreen
// platform.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <algorithm>

#include "window/curves_pane.h"
#include "window/file_conversions.h"
#include "window/window_folder_watch.h"
#include "window/window_session.h"

using ari2xls::testing::WindowSession;

namespace {

QByteArray sampleFile(const char* name) {
  QFile file(QStringLiteral(ARI2XLS_SAMPLE_DIR "/") + QLatin1String(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A folder of files a user drops: a data set, one whose values are no numbers, one without its
// companion file, a file that is no data set's, and a name with a line end that is not there.
struct DroppedFiles {
  QTemporaryDir dir;
  QStringList paths;

  DroppedFiles() {
    QString run = dir.path() + QStringLiteral("/run8/");
    QDir().mkpath(run);
    writeFile(run + QStringLiteral("def.ari"), sampleFile("abc.ari"));
    writeFile(run + QStringLiteral("def.se"), sampleFile("abc.se"));
    writeFile(run + QStringLiteral("bad.ari"), "x y z\r\n");
    writeFile(run + QStringLiteral("bad.se"), sampleFile("abc.se"));
    writeFile(run + QStringLiteral("nose.ari"), sampleFile("abc.ari"));
    writeFile(run + QStringLiteral("notes.txt"), "notes\n");
    for (const char* name : {"def.ari", "bad.ari", "nose.ari", "notes.txt", "gone\nname.ari"}) {
      paths.append(run + QString::fromUtf8(name));
    }
  }
  QString table() const { return dir.path() + QStringLiteral("/run8/defari.xls"); }
};

// The lines of the terminal converter's batch over `paths`, stdout's and stderr's, sorted.
QStringList terminalBatchLines(const QStringList& paths, const QString& drive) {
  QProcess process;
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  environment.insert(QStringLiteral("ARI2XLS_DRIVE_D"), drive);
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(ARI2XLS_BINARY), QStringList{QStringLiteral("-v")} + paths);
  if (!process.waitForFinished(30000)) return {};
  QStringList lines;
  for (const QByteArray& out : {process.readAllStandardOutput(), process.readAllStandardError()}) {
    QStringList part = QString::fromUtf8(out).split(QLatin1Char('\n'));
    if (!part.isEmpty() && part.last().isEmpty()) part.removeLast();
    lines += part;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Drops `paths` onto `window` as a file manager does; whether the window took the drag.
bool drop(QWidget& window, const QStringList& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
  data.setUrls(urls);
  QPoint where = window.rect().center();
  QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent dropped(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &dropped);
  return dropped.isAccepted();
}

// The index of the first line of `lines` from `from` on that contains `text`, or -1.
qsizetype lineWith(const QStringList& lines, const QString& text, qsizetype from = 0) {
  for (qsizetype i = from; i < lines.size(); ++i) {
    if (lines[i].contains(text)) return i;
  }
  return -1;
}

}  // namespace

class FileConversionsTest : public QObject {
  Q_OBJECT

 private slots:
  void droppedFilesConvertAsTheBatchWhileTheDialogueWaits();
  void filesWaitForTheDialoguesDataSetToEnd();
  void convertFilesChoosesSeveralFilesInTheDataFolder();
  void filesNamedOnTheCommandLineAreConverted();
  void watchDataFolderConvertsWhatArrivesUntilUnchecked();
};

void FileConversionsTest::droppedFilesConvertAsTheBatchWhileTheDialogueWaits() {
  DroppedFiles files;
  WindowSession session;
  QStringList expected = terminalBatchLines(files.paths, session.driveRoot());
  QVERIFY(expected.size() >= 5);
  QVERIFY(QFile::remove(files.table()));

  session.start();
  QTRY_COMPARE(session.window().pendingText(), QStringLiteral("Input pending in Graphic1"));
  QStringList banner = session.dialogue()->lines();
  // Only local files are taken: a link is not a file to convert.
  QMimeData web;
  web.setUrls({QUrl(QStringLiteral("https://example.org/a.ari"))});
  QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&session.window(), &refused);
  QVERIFY(!refused.isAccepted());

  QVERIFY(drop(session.window(), files.paths));
  QTRY_COMPARE_WITH_TIMEOUT(session.dialogue()->lines().size(), banner.size() + expected.size(),
                            20000);
  QStringList shown = session.dialogue()->lines().mid(banner.size());
  // The summary ends them, as it ends the batch.
  QVERIFY2(shown.last().contains(QStringLiteral("converted,")), qPrintable(shown.last()));
  std::sort(shown.begin(), shown.end());
  QCOMPARE(shown, expected);
  QFile table(files.table());
  QVERIFY(table.open(QIODevice::ReadOnly));
  QCOMPARE(table.readAll(), sampleFile("abcari.xls"));
  QCOMPARE(session.window().curves().chart()->title(), QStringLiteral("def"));

  // The dialogue goes on as it was, at its prompt.
  QCOMPARE(session.window().pendingText(), QStringLiteral("Input pending in Graphic1"));
  session.typeLine(QStringLiteral("abc"));
  QTRY_COMPARE(session.dialogue()->lines().size(), banner.size() + expected.size() + 7);
  QCOMPARE(session.mapFile(QStringLiteral("abcari.xls")), sampleFile("abcari.xls"));
  QCOMPARE(session.window().curves().chart()->title(), QStringLiteral("abc"));
}

void FileConversionsTest::filesWaitForTheDialoguesDataSetToEnd() {
  DroppedFiles files;
  WindowSession session(WindowSession::Options{.hold = ari2xls::testing::HoldAt::kFirstWrite});
  session.start();
  QTRY_COMPARE(session.window().pendingText(), QStringLiteral("Input pending in Graphic1"));
  session.typeLine(QStringLiteral("abc"));
  // The dialogue's table is being written: the files wait for it.
  QTRY_VERIFY_WITH_TIMEOUT(session.holder().holding(), 20000);
  QVERIFY(drop(session.window(), {files.paths[0]}));
  QVERIFY(session.conversions().busy());
  QVERIFY(!QFile::exists(files.table()));
  session.holder().release();
  QTRY_VERIFY_WITH_TIMEOUT(!session.conversions().busy(), 20000);
  // The batch's lines reach Graphic1 through the window's queue, which may still hold the last
  // of them once the batch is done.
  QTRY_VERIFY_WITH_TIMEOUT(lineWith(session.dialogue()->lines(), QStringLiteral("converted,")) >= 0,
                           20000);
  QStringList lines = session.dialogue()->lines();
  // They ran once the dialogue waited at its next prompt, not before.
  qsizetype prompt = lineWith(lines, QStringLiteral("more data yes or no"));
  qsizetype converted = lineWith(lines, QStringLiteral("defari.xls"));
  QVERIFY(prompt >= 0);
  QVERIFY2(converted > prompt, qPrintable(lines.join(QLatin1Char('\n'))));
  QVERIFY(lineWith(lines, QStringLiteral("converted,"), converted) > converted);
  QCOMPARE(session.mapFile(QStringLiteral("abcari.xls")), sampleFile("abcari.xls"));
  QFile table(files.table());
  QVERIFY(table.open(QIODevice::ReadOnly));
  QCOMPARE(table.readAll(), sampleFile("abcari.xls"));
}

void FileConversionsTest::convertFilesChoosesSeveralFilesInTheDataFolder() {
  WindowSession session;
  writeFile(session.mapPath(QStringLiteral("def.ari")), sampleFile("abc.ari"));
  writeFile(session.mapPath(QStringLiteral("def.se")), sampleFile("abc.se"));
  session.start();
  QTRY_COMPARE(session.window().pendingText(), QStringLiteral("Input pending in Graphic1"));
  qsizetype before = session.dialogue()->lines().size();
  session.window().convertFilesAction()->trigger();
  auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  QVERIFY(dialog != nullptr);
  QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
  QCOMPARE(dialog->directory().absolutePath(), session.mapPath(QString()).chopped(1));
  dialog->selectFile(QStringLiteral("\"abc.ari\" \"def.ari\""));
  static_cast<QDialog*>(dialog)->accept();  // as the dialog's Open button does
  QTRY_VERIFY_WITH_TIMEOUT(
      lineWith(session.dialogue()->lines(), QStringLiteral("converted,"), before) >= 0, 20000);
  QStringList lines = session.dialogue()->lines().mid(before);
  QCOMPARE(lines.size(), 3);
  QVERIFY(lineWith(lines, QStringLiteral("abcari.xls")) >= 0);
  QVERIFY(lineWith(lines, QStringLiteral("defari.xls")) >= 0);
  QCOMPARE(session.mapFile(QStringLiteral("defari.xls")), sampleFile("abcari.xls"));
}

void FileConversionsTest::filesNamedOnTheCommandLineAreConverted() {
  // As a file manager's Open starts it: ari2xls-window -- FILE.ari..., the -- keeping a name
  // that starts with a dash a name.
  DroppedFiles files;
  QFile::remove(files.table());
  QProcessEnvironment environment;
  QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                     own.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")));
  for (const char* name : {"DISPLAY", "XAUTHORITY"}) {
    if (own.contains(QLatin1String(name))) {
      environment.insert(QLatin1String(name), own.value(QLatin1String(name)));
    }
  }
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  environment.insert(QStringLiteral("HOME"), files.dir.path());
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), files.dir.path());
  environment.insert(QStringLiteral("ARI2XLS_DRIVE_D"), files.dir.path());
  QProcess process;
  process.setProcessEnvironment(environment);
  QString dashed = files.dir.path() + QStringLiteral("/run8/-j2.ari");
  QVERIFY(QFile::copy(files.paths[0], dashed));
  QVERIFY(QFile::copy(files.dir.path() + QStringLiteral("/run8/def.se"),
                      files.dir.path() + QStringLiteral("/run8/-j2.se")));
  process.setWorkingDirectory(files.dir.path() + QStringLiteral("/run8"));
  process.start(QStringLiteral(ARI2XLS_WINDOW_BINARY),
                {QStringLiteral("--"), files.paths[0], QStringLiteral("-j2.ari")});
  QVERIFY(process.waitForStarted());
  QString dashedTable = files.dir.path() + QStringLiteral("/run8/-j2ari.xls");
  QTRY_VERIFY_WITH_TIMEOUT(QFile(files.table()).size() == sampleFile("abcari.xls").size() &&
                               QFile(dashedTable).size() == sampleFile("abcari.xls").size(),
                           20000);
  process.terminate();
  QVERIFY(process.waitForFinished(10000));
  QFile table(files.table());
  QVERIFY(table.open(QIODevice::ReadOnly));
  QCOMPARE(table.readAll(), sampleFile("abcari.xls"));
}

void FileConversionsTest::watchDataFolderConvertsWhatArrivesUntilUnchecked() {
  WindowSession session;
  session.start();
  QTRY_COMPARE(session.window().pendingText(), QStringLiteral("Input pending in Graphic1"));
  QAction* watch = session.window().watchAction();
  QVERIFY(watch->isCheckable());
  QVERIFY(!watch->isChecked());
  QVERIFY(session.window().watchText().isEmpty());
  const QString folder = session.mapPath(QString()).chopped(1);
  const QString status =
      QStringLiteral("Watching ") + folder + QStringLiteral(": %1 converted, %2 failed");
  watch->trigger();
  QVERIFY(watch->isChecked());
  // The start converts the data set whose table is missing, as the terminal watch does.
  QTRY_COMPARE_WITH_TIMEOUT(session.window().watchText(), status.arg(1).arg(0), 20000);
  QCOMPARE(session.mapFile(QStringLiteral("abcari.xls")), sampleFile("abcari.xls"));

  // A line typed while watching waits: the dialogue stays at its prompt.
  qsizetype before = session.dialogue()->lines().size();
  session.typeLine(QStringLiteral("abc"));
  writeFile(session.mapPath(QStringLiteral("def.se")), sampleFile("abc.se"));
  writeFile(session.mapPath(QStringLiteral("def.ari")), "x y z\r\n");
  QTRY_COMPARE_WITH_TIMEOUT(session.window().watchText(), status.arg(1).arg(1), 20000);
  writeFile(session.mapPath(QStringLiteral("def.ari")), sampleFile("abc.ari"));
  QTRY_COMPARE_WITH_TIMEOUT(session.window().watchText(), status.arg(2).arg(1), 20000);
  QCOMPARE(session.mapFile(QStringLiteral("defari.xls")), sampleFile("abcari.xls"));
  // Graphic1 shows the watch's own lines: the time, the data set, what came of it.
  QStringList shown = session.dialogue()->lines().mid(before);
  QRegularExpression converted(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ") +
                               QRegularExpression::escape(folder) +
                               QStringLiteral("/def\\.ari: converted$"));
  qsizetype line = -1;
  for (qsizetype i = 0; i < shown.size(); ++i) {
    if (converted.match(shown[i]).hasMatch()) line = i;
  }
  QVERIFY2(line >= 0, qPrintable(shown.join(QLatin1Char('\n'))));
  QVERIFY2(lineWith(shown, QStringLiteral("def.ari")) < line,
           qPrintable(shown.join(QLatin1Char('\n'))));
  // Nothing of the dialogue's data set came while the watch held it.
  QCOMPARE(lineWith(shown, QStringLiteral("more data yes or no")), -1);

  // Unchecked, the watch ends and the dialogue goes on with the line typed meanwhile.
  watch->trigger();
  QVERIFY(!watch->isChecked());
  QVERIFY(session.window().watchText().isEmpty());
  QTRY_VERIFY_WITH_TIMEOUT(!session.folderWatch().watching(), 20000);
  QTRY_VERIFY_WITH_TIMEOUT(
      lineWith(session.dialogue()->lines(), QStringLiteral("more data yes or no"), before) >= 0,
      20000);
  // A data set that arrives now is not converted: no watch is left to see it.
  writeFile(session.mapPath(QStringLiteral("ghi.se")), sampleFile("abc.se"));
  writeFile(session.mapPath(QStringLiteral("ghi.ari")), sampleFile("abc.ari"));
  // Dropped files convert again once the watch has given back its turn; ghi is not among them.
  qsizetype dropped = session.dialogue()->lines().size();
  QVERIFY(drop(session.window(), {session.mapPath(QStringLiteral("def.ari"))}));
  QTRY_VERIFY_WITH_TIMEOUT(
      lineWith(session.dialogue()->lines(), QStringLiteral("converted,"), dropped) >= 0, 20000);
  QVERIFY(!QFile::exists(session.mapPath(QStringLiteral("ghiari.xls"))));
  QVERIFY(!session.folderWatch().watching());
  QCOMPARE(session.window().watchText(), QString());
}

int runFileConversionsTests(int argc, char** argv) {
  FileConversionsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "file_conversions_test.moc"
