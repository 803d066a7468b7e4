// Which platforms the window hands to Qt: the X display names, and the displays kept or refused
// as their servers answer, with real sockets standing for the servers.

#include "window/display_check.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <map>
#include <string>

namespace {

// Listening sockets for the servers: a Wayland compositor's in a temporary runtime folder and
// an X server's on 127.0.0.1. Nobody accepts; the kernel takes the connection all the same.
class Servers {
 public:
  // Sets up both servers without throwing or failing the test itself: a socket that could not be
  // made to listen is left as -1, which the test then finds through listening().
  Servers() {
    wayland_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un local{};
    local.sun_family = AF_UNIX;
    std::string path = waylandPath();
    std::memcpy(local.sun_path, path.c_str(), path.size() + 1);
    if (::bind(wayland_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(wayland_, 8) != 0) {
      ::close(wayland_);
      wayland_ = -1;
    }
    // A port in use makes bind or listen fail, and the next display is tried: 50 to 199, that is
    // ports 6050 to 6199.
    for (xDisplay_ = 50; xDisplay_ < 200; ++xDisplay_) {
      x_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      // X display N listens on TCP port 6000 + N, so display 50 is port 6050.
      address.sin_port = htons(static_cast<uint16_t>(6000 + xDisplay_));
      if (::bind(x_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          ::listen(x_, 8) == 0) {
        return;
      }
      ::close(x_);
    }
    // The last descriptor tried is closed already; -1 keeps the destructor from closing that
    // number again.
    x_ = -1;
  }
  // The sockets are closed first; the temporary folder goes afterwards, with the socket file in
  // it, when the members are destroyed.
  ~Servers() {
    if (wayland_ >= 0) ::close(wayland_);
    if (x_ >= 0) ::close(x_);
  }
  // Has to hold before a row is judged, since xDisplay() gives a number even where no port was
  // found.
  bool listening() const { return wayland_ >= 0 && x_ >= 0; }
  std::string runtimeDirectory() const { return runtime_.path().toStdString(); }
  std::string waylandPath() const { return runtimeDirectory() + "/wayland-test"; }
  /// The number of the X display whose TCP port listens.
  std::string xDisplay() const { return std::to_string(xDisplay_); }

 private:
  QTemporaryDir runtime_;
  int wayland_ = -1;
  int x_ = -1;
  int xDisplay_ = 0;
};

// Replaces each {name} in `text` with the servers' value for it.
std::string withServers(std::string text, const Servers& servers) {
  const std::map<std::string, std::string> values = {{"{runtime}", servers.runtimeDirectory()},
                                                     {"{wayland}", servers.waylandPath()},
                                                     {"{x}", servers.xDisplay()}};
  for (const auto& [name, value] : values) {
    // The search starts over after each replacement, so a placeholder may occur several times. It
    // ends because no value contains its own placeholder.
    for (std::size_t at; (at = text.find(name)) != std::string::npos;) {
      text.replace(at, name.size(), value);
    }
  }
  return text;
}

}  // namespace

// Qt Test runs each test slot once for every row its _data slot adds, matching the two by name.
// Renaming one means renaming the other.
class DisplayCheckTest : public QObject {
  Q_OBJECT

 private slots:
  void xDisplayNames_data();
  void xDisplayNames();
  void platformsKeptAsTheirServersAnswer_data();
  void platformsKeptAsTheirServersAnswer();
};

// In the rows that are not valid, the last three columns are only fillers, as the test returns
// before it compares them.
void DisplayCheckTest::xDisplayNames_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("valid");
  QTest::addColumn<bool>("local");
  QTest::addColumn<QString>("host");
  QTest::addColumn<int>("display");
  QTest::newRow("local") << ":0" << true << true << "" << 0;
  QTest::newRow("local with screen") << ":12.1" << true << true << "" << 12;
  QTest::newRow("host unix") << "unix:3" << true << true << "" << 3;
  QTest::newRow("protocol unix") << "unix/:4" << true << true << "" << 4;
  // A host name, even localhost, means TCP and so is not local; only an empty host or unix is.
  QTest::newRow("remote login's forwarding")
      << "localhost:10.0" << true << false << "localhost" << 10;
  QTest::newRow("protocol tcp") << "tcp/example:2" << true << false << "example" << 2;
  // The brackets keep the address's own colons apart from the one before the display number, and
  // are not part of the host.
  QTest::newRow("IPv6 in brackets") << "[::1]:1" << true << false << "::1" << 1;
  QTest::newRow("no colon") << "bogus" << false << false << "" << 0;
  QTest::newRow("no number") << ":" << false << false << "" << 0;
  QTest::newRow("letters for the number") << ":x" << false << false << "" << 0;
  QTest::newRow("empty screen") << ":0." << false << false << "" << 0;
  QTest::newRow("letters for the screen") << ":0.a" << false << false << "" << 0;
  QTest::newRow("sign") << ":-1" << false << false << "" << 0;
  QTest::newRow("number beyond int") << ":99999999999999999999" << false << false << "" << 0;
  // 6000 + 60000 is 66000, more than a TCP port can be. The limit is for TCP names only: a local
  // display has no port.
  QTest::newRow("port beyond 65535") << "localhost:60000" << false << false << "" << 0;
  QTest::newRow("unknown protocol") << "decnet/host:0" << false << false << "" << 0;
  QTest::newRow("tcp without host") << "tcp/:0" << false << false << "" << 0;
}

void DisplayCheckTest::xDisplayNames() {
  QFETCH(QString, name);
  QFETCH(bool, valid);
  QFETCH(bool, local);
  QFETCH(QString, host);
  QFETCH(int, display);
  std::optional<ari2xls::XServerAddress> address = ari2xls::parseXDisplay(name.toStdString());
  QCOMPARE(address.has_value(), valid);
  // A refused name has no address, so the comparisons below would read an empty optional.
  if (!valid) return;
  QCOMPARE(address->local, local);
  QCOMPARE(QString::fromStdString(address->host), host);
  QCOMPARE(address->display, display);
}

// Each row expects either a list of platforms or a problem, and leaves the other one empty.
void DisplayCheckTest::platformsKeptAsTheirServersAnswer_data() {
  // The environment as NAME=VALUE entries separated by '|'; {runtime}, {wayland} and {x} stand
  // for the listening servers' runtime folder, socket path and X display number.
  QTest::addColumn<QString>("environment");
  QTest::addColumn<QString>("platforms");
  QTest::addColumn<QString>("problem");
  // The prefix stands once in a message, however many displays failed. As + binds tighter than <<,
  // prefix and reason are joined into one cell.
  const QString cannot = QStringLiteral("cannot open the display: ");
  QTest::newRow("offscreen needs no server") << "QT_QPA_PLATFORM=offscreen|DISPLAY=bogus"
                                             << "offscreen"
                                             << "";
  QTest::newRow("minimal needs no server") << "QT_QPA_PLATFORM=minimal"
                                           << "minimal"
                                           << "";
  QTest::newRow("nothing named") << ""
                                 << ""
                                 << "no display to open the window on (DISPLAY is not set)";
  QTest::newRow("X server answers") << "DISPLAY=127.0.0.1:{x}"
                                    << "xcb"
                                    << "";
  QTest::newRow("X server answers, named with protocol and screen") << "DISPLAY=tcp/127.0.0.1:{x}.0"
                                                                    << "xcb"
                                                                    << "";
  QTest::newRow("compositor answers at a path") << "WAYLAND_DISPLAY={wayland}"
                                                << "wayland"
                                                << "";
  QTest::newRow("compositor answers in the runtime folder")
      << "WAYLAND_DISPLAY=wayland-test|XDG_RUNTIME_DIR={runtime}"
      << "wayland"
      << "";
  // A compositor given as an open descriptor needs neither a display name nor a runtime folder to
  // be kept.
  QTest::newRow("compositor handed down") << "WAYLAND_SOCKET=3"
                                          << "wayland"
                                          << "";
  QTest::newRow("both answer: Wayland first") << "WAYLAND_DISPLAY={wayland}|DISPLAY=127.0.0.1:{x}"
                                              << "wayland;xcb"
                                              << "";
  QTest::newRow("only the X server answers")
      << "WAYLAND_DISPLAY=wayland-none|XDG_RUNTIME_DIR={runtime}|DISPLAY=127.0.0.1:{x}"
      << "xcb"
      << "";
  // A display that fails is not reported as long as another one can be used.
  QTest::newRow("only the compositor answers") << "WAYLAND_DISPLAY={wayland}|DISPLAY=bogus"
                                               << "wayland"
                                               << "";
  // With no WAYLAND_DISPLAY the default wayland-0 is looked for, and the runtime folder holds only
  // wayland-test, so wayland drops out. The option after xcb stays attached.
  QTest::newRow("requested list loses the silent display, keeps its order and options")
      << "QT_QPA_PLATFORM=wayland;xcb:opt;offscreen|DISPLAY=127.0.0.1:{x}|XDG_RUNTIME_DIR={runtime}"
      << "xcb:opt;offscreen"
      << "";
  // A list with nothing but separators counts as no request, and the choice falls back to the
  // displays the environment names.
  QTest::newRow("empty entries of the list ignored") << "QT_QPA_PLATFORM=;|DISPLAY=127.0.0.1:{x}"
                                                     << "xcb"
                                                     << "";
  // With display 50 the name becomes unix/:500000, a number far above those tried for the
  // listening server. The name is still well formed, so what fails is the missing socket.
  QTest::newRow("X server absent")
      << "DISPLAY=unix/:{x}0000"
      << ""
      << cannot +
             "DISPLAY=unix/:{x}0000: no X server at /tmp/.X11-unix/X{x}0000 (No such file "
             "or directory)";
  QTest::newRow("display name of bad form")
      << "DISPLAY=bogus"
      << "" << cannot + "DISPLAY=bogus is not of the form [HOST]:NUMBER[.SCREEN]";
  // The variable holds a real escape byte, while the message must show the four characters \x1B in
  // its place.
  QTest::newRow("control bytes shown escaped")
      << "DISPLAY=\x1b[2J"
      << "" << cannot + "DISPLAY=\\x1B[2J is not of the form [HOST]:NUMBER[.SCREEN]";
  QTest::newRow("xcb requested without DISPLAY") << "QT_QPA_PLATFORM=xcb"
                                                 << "" << cannot + "DISPLAY is not set";
  // A bare name is looked up in the runtime folder, so it cannot be resolved without one; the full
  // path in an earlier row can.
  QTest::newRow("compositor without runtime folder")
      << "WAYLAND_DISPLAY=wayland-0"
      << "" << cannot + "WAYLAND_DISPLAY=wayland-0: XDG_RUNTIME_DIR is not set";
  // Both platforms would use the same display and fail for the same reason, which must not appear
  // twice.
  QTest::newRow("wayland requested, default display, each failure said once")
      << "QT_QPA_PLATFORM=wayland;wayland-egl|XDG_RUNTIME_DIR={runtime}"
      << ""
      << cannot +
             "the Wayland display wayland-0: no Wayland compositor at {runtime}/wayland-0 "
             "(No such file or directory)";
  // The reasons come in the order the displays are tried, Wayland before X, separated by a
  // semicolon.
  QTest::newRow("both absent: both said")
      << "WAYLAND_DISPLAY=wayland-none|XDG_RUNTIME_DIR={runtime}|DISPLAY=bogus"
      << ""
      << cannot +
             "WAYLAND_DISPLAY=wayland-none: no Wayland compositor at {runtime}/wayland-none "
             "(No such file or directory); DISPLAY=bogus is not of the form "
             "[HOST]:NUMBER[.SCREEN]";
}

// Every row gets servers of its own, so the folder and possibly the display number differ from row
// to row.
void DisplayCheckTest::platformsKeptAsTheirServersAnswer() {
  QFETCH(QString, environment);
  QFETCH(QString, platforms);
  QFETCH(QString, problem);
  Servers servers;
  QVERIFY(servers.listening());
  std::map<std::string, std::string> variables;
  // Skipping empty parts lets the row with an empty environment yield no variables at all.
  for (const QString& entry : environment.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
    // Placeholders are filled in after the split at '|', so a value put in cannot break an entry
    // in two.
    std::string text = withServers(entry.toStdString(), servers);
    std::size_t equals = text.find('=');
    variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  // Stands in for getenv, with null for a variable that is not set. The pointers lead into the
  // map, which must stay unchanged while the choice is made.
  ari2xls::DisplayChoice choice = ari2xls::chooseDisplay([&variables](const char* name) {
    auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  });
  // The expected texts get the same values filled in, since folder and display number are known
  // only at run time.
  QCOMPARE(QString::fromStdString(choice.platforms),
           QString::fromStdString(withServers(platforms.toStdString(), servers)));
  QCOMPARE(QString::fromStdString(choice.problem),
           QString::fromStdString(withServers(problem.toStdString(), servers)));
}

// Returns what qExec does: 0 when all tests passed, otherwise not 0.
int runDisplayCheckTests(int argc, char** argv) {
  DisplayCheckTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "display_check_test.moc"
