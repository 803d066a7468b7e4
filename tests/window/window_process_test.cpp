// The built ari2xls-window as a process: its command line, its exit statuses, the closing
// signals; and the terminal converter free of the window's libraries.

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "window/window_console.h"

// Starts the built window program as a separate process and judges it from outside, by exit
// status, output and the signal that ended it; the terminal converter is only inspected with
// readelf. The tests that start the window build its environment with windowEnvironment over a
// fresh temporary directory, then change single variables for the case at hand. Displays that
// cannot be opened come from freeDisplayNumber, where nothing listens, and from RefusingXServer,
// which listens but hangs up. The closing signals go through posix_spawn and waitpid instead of
// QProcess, so that the test can read which signal ended the process.
extern char** environ;

namespace {

// The environment of a window started on the tests' own platform (offscreen unless a display is
// given, as under xvfb-run) with drive d: at `drive`.
QProcessEnvironment windowEnvironment(const QString& drive) {
  QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
  // Starts empty instead of as a copy of the tester's own environment, so a variable such as
  // WAYLAND_DISPLAY in that shell cannot change a result.
  QProcessEnvironment environment;
  for (const char* name : {"DISPLAY", "XAUTHORITY"}) {
    QString key = QLatin1String(name);
    if (own.contains(key)) environment.insert(key, own.value(key));
  }
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                     own.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")));
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  // A Wayland socket name is looked up in this directory, so the message expected for a missing
  // compositor names a path below `drive`.
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), drive);
  environment.insert(QStringLiteral("HOME"), drive);
  environment.insert(QStringLiteral("ARI2XLS_DRIVE_D"), drive);
  return environment;
}

// True once the process `pid` runs the converter's program thread.
bool runsProgramThread(qint64 pid) {
  // Linux gives each thread a directory under task, whose comm file holds the thread's name and a
  // line end, hence the trimming. The kernel keeps 15 bytes of a name, so a longer
  // kProgramThreadName would never match.
  QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
    // A thread can end between the listing and this open; it is then passed over.
    if (comm.open(QIODevice::ReadOnly) &&
        comm.readAll().trimmed() == ari2xls::WindowConsole::kProgramThreadName) {
      return true;
    }
  }
  // Also the answer when the process has gone or has not named its thread yet, so callers poll.
  return false;
}

// A display number no X server listens on here, :99 unless a server (xvfb-run's) has taken it:
// neither the socket file nor the abstract socket of the number is in use.
int freeDisplayNumber() {
  QFile sockets(QStringLiteral("/proc/net/unix"));
  // If the table cannot be read it counts as empty, and only the check for the socket file is
  // left.
  QByteArray table = sockets.open(QIODevice::ReadOnly) ? sockets.readAll() : QByteArray();
  for (int number = 99;; ++number) {
    QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(number);
    // The line end makes the match whole: a socket X100 does not make number 10 look taken. An
    // abstract socket is listed as the same path after an @, so one search finds both kinds. With
    // X99 in use the result is 100.
    if (!table.contains(path + '\n') && !QFile::exists(QString::fromLatin1(path))) return number;
  }
}

// A TCP listener on 127.0.0.1 at an X server's port that takes each connection and closes it at
// once, as a server does that refuses the client; stops with the object.
class RefusingXServer {
 public:
  // Binds the first free port and only then starts the thread, which can therefore read listener_
  // without a lock.
  RefusingXServer() {
    // The member itself counts, so after the break it holds the number that display() reports.
    for (displayNumber_ = 50; displayNumber_ < 200; ++displayNumber_) {
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      // X display N is served over TCP at port 6000 + N: display 50 is port 6050.
      address.sin_port = htons(static_cast<uint16_t>(6000 + displayNumber_));
      if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          ::listen(fd, 8) == 0) {
        listener_ = fd;
        break;
      }
      ::close(fd);
    }
    accepter_ = std::thread([this] {
      pollfd watched{listener_, POLLIN, 0};
      while (!stop_.load()) {
        // The wait ends after 50 ms at the latest, so the loop sees stop_ soon even when no client
        // comes; accept is called only when a connection is waiting.
        if (::poll(&watched, 1, 50) > 0) {
          int client = ::accept(listener_, nullptr, nullptr);
          if (client >= 0) ::close(client);
        }
      }
    });
  }
  ~RefusingXServer() {
    // The order matters: the thread must be told to stop and be joined before the listener is
    // closed, or it could poll a descriptor number that is closed or already reused.
    stop_.store(true);
    accepter_.join();
    ::close(listener_);
  }
  /// DISPLAY naming the server.
  QString display() const { return QStringLiteral("127.0.0.1:%1").arg(displayNumber_); }

 private:
  int displayNumber_ = 0;
  int listener_ = -1;
  // Set by the destroying thread and read by the accepting one, hence atomic.
  std::atomic<bool> stop_{false};
  std::thread accepter_;
};

}  // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data is no test
// itself: it fills the table for the slot of the same name, which then runs once per row.
class WindowProcessTest : public QObject {
  Q_OBJECT

 private slots:
  void commandLine_data();
  void commandLine();
  void operandWithALineEndStaysOnOneLine();
  void withoutDisplayExitsWithMessage();
  void unopenableDisplayExitsWithMessage_data();
  void unopenableDisplayExitsWithMessage();
  void workbookLeftOutIsRefusedBeforeTheWindowOpens();
  void closingSignalWhileRunningEndsByIt_data();
  void closingSignalWhileRunningEndsByIt();
  void terminalConverterLinksNoWindowLibrary();
};

void WindowProcessTest::commandLine_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<int>("status");
  // Left empty where the test has no text to look for on stdout.
  QTest::addColumn<QString>("stdoutHolds");
  QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("--drive");
  QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0
                           << QStringLiteral("ari2xls-window 1.");
  QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")} << 2 << QString();
  QTest::newRow("drive without value") << QStringList{QStringLiteral("--drive")} << 2 << QString();
  QTest::newRow("drive of bad form") << QStringList{QStringLiteral("--drive=dd")} << 2 << QString();
  QTest::newRow("data-dir without value")
      << QStringList{QStringLiteral("--data-dir")} << 2 << QString();
  QTest::newRow("batch option") << QStringList{QStringLiteral("--new")} << 2 << QString();
  // Files named are converted beside the dialogue, one at a time, as they are.
  QTest::newRow("only new with operand")
      << QStringList{QStringLiteral("--new"), QStringLiteral("abc.ari")} << 2 << QString();
  QTest::newRow("verbose with operand")
      << QStringList{QStringLiteral("-v"), QStringLiteral("abc.ari")} << 2 << QString();
  QTest::newRow("jobs with operand")
      << QStringList{QStringLiteral("-j2"), QStringLiteral("abc.ari")} << 2 << QString();
}

void WindowProcessTest::commandLine() {
  QFETCH(QStringList, arguments);
  QFETCH(int, status);
  QFETCH(QString, stdoutHolds);
  QTemporaryDir dir;
  QProcess process;
  process.setProcessEnvironment(windowEnvironment(dir.path()));
  process.start(QStringLiteral(ARI2XLS_WINDOW_BINARY), arguments);
  // An accepted command line would open the window and keep running, so a wrongly accepted option
  // fails here after ten seconds instead of hanging the tests.
  QVERIFY(process.waitForFinished(10000));
  QCOMPARE(process.exitStatus(), QProcess::NormalExit);
  QCOMPARE(process.exitCode(), status);
  QString out = QString::fromUtf8(process.readAllStandardOutput());
  if (!stdoutHolds.isEmpty()) QVERIFY2(out.contains(stdoutHolds), qPrintable(out));
  // Status 2 marks a usage error: stdout stays empty, and stderr begins with the program's name
  // and ends with the hint to --help.
  if (status == 2) {
    QVERIFY(out.isEmpty());
    QByteArray err = process.readAllStandardError();
    QVERIFY2(err.startsWith("ari2xls-window: "), err.constData());
    QVERIFY2(err.endsWith("Try 'ari2xls-window --help' for more information.\n"), err.constData());
  }
}

void WindowProcessTest::operandWithALineEndStaysOnOneLine() {
  QTemporaryDir dir;
  QProcess process;
  process.setProcessEnvironment(windowEnvironment(dir.path()));
  // The bad option comes first and is reported without its value, as '--jobs'. The comparison is
  // of the whole of stderr, so any trace of the operand or its line end would fail it.
  process.start(QStringLiteral(ARI2XLS_WINDOW_BINARY),
                {QStringLiteral("--jobs=2"), QStringLiteral("a\nb.ari")});
  QVERIFY(process.waitForFinished(10000));
  QCOMPARE(process.exitCode(), 2);
  QCOMPARE(process.readAllStandardError(),
           QByteArray("ari2xls-window: unrecognized option '--jobs'\n"
                      "Try 'ari2xls-window --help' for more information.\n"));
}

void WindowProcessTest::withoutDisplayExitsWithMessage() {
  QTemporaryDir dir;
  QProcessEnvironment environment = windowEnvironment(dir.path());
  // QT_QPA_PLATFORM has to go too, since the offscreen platform needs no display and the window
  // would open.
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "XAUTHORITY"}) {
    environment.remove(QLatin1String(name));
  }
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(ARI2XLS_WINDOW_BINARY), {});
  QVERIFY(process.waitForFinished(10000));
  QCOMPARE(process.exitStatus(), QProcess::NormalExit);
  QCOMPARE(process.exitCode(), 1);
  QVERIFY(process.readAllStandardError().contains("no display"));
}

// The variables set over the tests' environment; an empty value removes the variable.
using EnvironmentChange = QList<std::pair<QString, QString>>;
// Lets the type be a column of the test table. The alias is needed because the macro would split
// the type at the comma inside std::pair.
Q_DECLARE_METATYPE(EnvironmentChange)

void WindowProcessTest::unopenableDisplayExitsWithMessage_data() {
  QTest::addColumn<EnvironmentChange>("change");
  // The whole of stderr; or, after a '*', its last line's start (Qt's own lines come before it).
  QTest::addColumn<QString>("error");
  const QString cannot = QStringLiteral("ari2xls-window: cannot open the display: ");
  // Takes away the platform windowEnvironment sets, so that DISPLAY and WAYLAND_DISPLAY decide.
  const EnvironmentChange noPlatform{{QStringLiteral("QT_QPA_PLATFORM"), QString()}};
  const QString x = QString::number(freeDisplayNumber());
  // arg() fills both places of %1: for number 99 the message names DISPLAY=:99 and the socket X99.
  QTest::newRow("no X server at the display")
      << (noPlatform + EnvironmentChange{{QStringLiteral("DISPLAY"), QLatin1Char(':') + x}})
      << cannot + QStringLiteral(
                      "DISPLAY=:%1: no X server at /tmp/.X11-unix/X%1 (No such file or "
                      "directory)\n")
                      .arg(x);
  QTest::newRow("display name of bad form")
      << (noPlatform + EnvironmentChange{{QStringLiteral("DISPLAY"), QStringLiteral("bogus")}})
      << cannot + QStringLiteral("DISPLAY=bogus is not of the form [HOST]:NUMBER[.SCREEN]\n");
  QTest::newRow("a Wayland display alone, no compositor")
      << (noPlatform +
          EnvironmentChange{{QStringLiteral("DISPLAY"), QString()},
                            {QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0")}})
      << cannot + QStringLiteral(
                      "WAYLAND_DISPLAY=wayland-0: no Wayland compositor at "
                      "{runtime}/wayland-0 (No such file or directory)\n");
  QTest::newRow("no such platform")
      << EnvironmentChange{{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("nosuch")}}
      << QStringLiteral("*ari2xls-window: cannot open the display on the platform nosuch: ");
  QTest::newRow("an X server that refuses the connection")
      << (noPlatform + EnvironmentChange{{QStringLiteral("DISPLAY"), QStringLiteral("{refusing}")}})
      << QStringLiteral("*ari2xls-window: cannot open the display on the platform xcb: ");
}

void WindowProcessTest::unopenableDisplayExitsWithMessage() {
  QFETCH(EnvironmentChange, change);
  QFETCH(QString, error);
  QTemporaryDir dir;
  // Made for each row, though one row alone names it, and declared before the process so that it
  // outlives it.
  RefusingXServer refusing;
  QProcessEnvironment environment = windowEnvironment(dir.path());
  environment.remove(QStringLiteral("XAUTHORITY"));
  for (const auto& [name, value] : change) {
    if (value.isEmpty()) {
      environment.remove(name);
    } else {
      // The copy is needed because replace() changes the string in place and `value` is const.
      // Values without {refusing} pass unchanged.
      environment.insert(name,
                         QString(value).replace(QStringLiteral("{refusing}"), refusing.display()));
    }
  }
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(ARI2XLS_WINDOW_BINARY), {});
  QVERIFY(process.waitForFinished(10000));
  QString err = QString::fromLocal8Bit(process.readAllStandardError());
  // Ended by its own exit, not by Qt's abort.
  QCOMPARE(process.exitStatus(), QProcess::NormalExit);
  QCOMPARE(process.exitCode(), 1);
  QVERIFY(process.readAllStandardOutput().isEmpty());
  error.replace(QStringLiteral("{runtime}"), dir.path());
  if (error.startsWith(QLatin1Char('*'))) {
    QVERIFY2(err.endsWith(QLatin1Char('\n')), qPrintable(err));
    // Without the final line end cut off, the last section would be empty. From "a\nb\n" this
    // takes "b", which is compared with the expected text after its '*'.
    QString lastLine = err.chopped(1).section(QLatin1Char('\n'), -1);
    QVERIFY2(lastLine.startsWith(error.mid(1)), qPrintable(err));
  } else {
    QCOMPARE(err, error);
  }
}

void WindowProcessTest::workbookLeftOutIsRefusedBeforeTheWindowOpens() {
  // The refusal exists only in a build without the workbook writer, so other builds skip the test.
  if (ARI2XLS_WORKBOOK_BUILT) QSKIP("the converter is built with the workbook writer");
  QTemporaryDir dir;
  QProcess process;
  process.setProcessEnvironment(windowEnvironment(dir.path()));
  process.start(QStringLiteral(ARI2XLS_WINDOW_BINARY), {QStringLiteral("--workbook")});
  QVERIFY(process.waitForFinished(10000));
  QCOMPARE(process.exitStatus(), QProcess::NormalExit);
  QCOMPARE(process.exitCode(), 1);
  QCOMPARE(process.readAllStandardOutput(), QByteArray());
  QCOMPARE(process.readAllStandardError(),
           QByteArray("ari2xls-window: --workbook is not available in this build\n"));
}

void WindowProcessTest::closingSignalWhileRunningEndsByIt_data() {
  QTest::addColumn<int>("signal");
  QTest::newRow("SIGTERM") << SIGTERM;
  QTest::newRow("SIGINT") << SIGINT;
  QTest::newRow("SIGHUP") << SIGHUP;
}

void WindowProcessTest::closingSignalWhileRunningEndsByIt() {
  QFETCH(int, signal);
  QTemporaryDir dir;
  std::vector<std::string> variables;
  for (const QString& entry : windowEnvironment(dir.path()).toStringList()) {
    variables.push_back(entry.toStdString());
  }
  std::vector<char*> envp;
  // Pointers are taken only after `variables` is complete: a growing vector moves its strings and
  // would leave earlier pointers dangling. It must also stay unchanged until the spawn.
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string program = ARI2XLS_WINDOW_BINARY;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = -1;
  // posix_spawn returns the error number itself, not -1 with errno, so 0 is the success value.
  QCOMPARE(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  // The signal is sent while the program waits for the base name in Graphic1.
  QTRY_VERIFY_WITH_TIMEOUT(runsProgramThread(pid), 10000);
  // The thread has its name before it reaches the prompt; this pause gives it time to get there.
  QTest::qWait(100);
  ::kill(pid, signal);
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  pid_t reaped = 0;
  // With WNOHANG, waitpid gives 0 while the process runs, its pid once it has ended and -1 on an
  // error; the last two both end the loop.
  while ((reaped = ::waitpid(pid, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Kills and reaps the process before failing, because QFAIL returns at once and would leave the
  // window running.
  if (reaped == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    QFAIL("the window did not close");
  }
  // The process must die by the signal itself; an ordinary exit, even with status 1, fails here
  // and its status is shown.
  QVERIFY2(WIFSIGNALED(status), qPrintable(QStringLiteral("exit %1").arg(WEXITSTATUS(status))));
  QCOMPARE(WTERMSIG(status), signal);
}

void WindowProcessTest::terminalConverterLinksNoWindowLibrary() {
  QProcess readelf;
  readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral(ARI2XLS_BINARY)});
  if (!readelf.waitForFinished(10000) || readelf.exitCode() != 0) {
    QSKIP("readelf is not available");
  }
  QByteArray dynamic = readelf.readAllStandardOutput();
  // Shows first that readelf did list needed libraries; otherwise empty output would pass the
  // check for Qt6 below.
  QVERIFY(dynamic.contains("(NEEDED)"));
  QVERIFY2(!dynamic.contains("Qt6"), dynamic.constData());
}

int runWindowProcessTests(int argc, char** argv) {
  WindowProcessTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_process_test.moc"
