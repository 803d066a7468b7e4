#include "window/display_check.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

namespace ari2xls {
namespace {

// A server that has not answered a connection in this time is taken as absent: the window could
// not open on it either, and the user waits no longer than this before being told.
constexpr int kConnectMilliseconds = 10000;

// The highest display number whose TCP port (6000 + number) exists.
constexpr int kHighestTcpDisplay = 65535 - 6000;

// Connects a new stream socket to `address` and closes it again; 0 when the connection was
// taken, else the errno of the failure.
int tryConnect(int family, const sockaddr* address, socklen_t length) {
  int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return errno;
  int error = 0;
  if (::connect(fd, address, length) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      pollfd watched{fd, POLLOUT, 0};
      int ready;
      do {
        ready = ::poll(&watched, 1, kConnectMilliseconds);
      } while (ready < 0 && errno == EINTR);
      socklen_t size = sizeof error;
      if (ready == 0) {
        error = ETIMEDOUT;
      } else if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        error = errno;
      }
    }
  }
  ::close(fd);
  return error;
}

// Connects to the local socket at `path`, in the abstract namespace when `abstract`.
int tryConnectLocal(const std::string& path, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::size_t offset = abstract ? 1 : 0;
  if (path.size() + offset >= sizeof address.sun_path) return ENAMETOOLONG;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() +
                                       (abstract ? 0 : 1));
  return tryConnect(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length);
}

// What the server of the X display `name` answered: empty when it took a connection, else what
// to tell the user.
std::string probeX(std::string_view name) {
  std::string label = "DISPLAY=" + shownInMessage(name);
  std::optional<XServerAddress> address = parseXDisplay(name);
  if (!address) return label + " is not of the form [HOST]:NUMBER[.SCREEN]";
  if (address->local) {
    std::string path = "/tmp/.X11-unix/X" + std::to_string(address->display);
    // A server listens on the abstract socket, the socket file or both.
    if (tryConnectLocal(path, true) == 0) return {};
    int error = tryConnectLocal(path, false);
    if (error == 0) return {};
    return label + ": no X server at " + path + " (" + std::strerror(error) + ")";
  }
  std::string port = std::to_string(6000 + address->display);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (int status = ::getaddrinfo(address->host.c_str(), port.c_str(), &hints, &found);
      status != 0) {
    return label + ": no host " + shownInMessage(address->host) + " (" + ::gai_strerror(status) +
           ")";
  }
  int error = 0;
  for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    error = tryConnect(entry->ai_family, entry->ai_addr, entry->ai_addrlen);
    if (error == 0) break;
  }
  ::freeaddrinfo(found);
  if (error == 0) return {};
  return label + ": no X server at " + shownInMessage(address->host) + " port " + port + " (" +
         std::strerror(error) + ")";
}

// What the Wayland compositor named by the environment answered, as probeX().
std::string probeWayland(const EnvironmentLookup& lookup) {
  // A connection handed down by whoever started the window is there already.
  const char* socket = lookup("WAYLAND_SOCKET");
  if (socket != nullptr && *socket != '\0') return {};
  const char* variable = lookup("WAYLAND_DISPLAY");
  bool named = variable != nullptr && *variable != '\0';
  std::string name = named ? variable : "wayland-0";
  std::string label =
      named ? "WAYLAND_DISPLAY=" + shownInMessage(name) : "the Wayland display " + name;
  std::string path = name;
  if (name.front() != '/') {
    const char* runtime = lookup("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return label + ": XDG_RUNTIME_DIR is not set";
    path = std::string(runtime) + "/" + name;
  }
  int error = tryConnectLocal(path, false);
  if (error == 0) return {};
  return label + ": no Wayland compositor at " + shownInMessage(path) + " (" +
         std::strerror(error) + ")";
}

// The display server a platform connects to.
enum class DisplayKind { kNone, kX, kWayland };

DisplayKind kindOf(std::string_view platform) {
  std::string_view name = platform.substr(0, platform.find(':'));
  if (name == "xcb") return DisplayKind::kX;
  if (name == "wayland" || name.starts_with("wayland-")) return DisplayKind::kWayland;
  return DisplayKind::kNone;
}

// The non-empty entries of the list `text`, separated by ';'.
std::vector<std::string> splitPlatforms(std::string_view text) {
  std::vector<std::string> entries;
  while (!text.empty()) {
    std::size_t end = text.find(';');
    std::string_view entry = text.substr(0, end);
    if (!entry.empty()) entries.emplace_back(entry);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return entries;
}

}  // namespace

// Control bytes escaped, so that a hostile value cannot drive the terminal the message lands on.
std::string shownInMessage(std::string_view value) {
  std::string text;
  for (char c : value) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      text += escaped;
    } else {
      text += c;
    }
  }
  return text;
}

std::optional<XServerAddress> parseXDisplay(std::string_view name) {
  std::size_t colon = name.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view place = name.substr(0, colon);
  std::string_view number = name.substr(colon + 1);
  XServerAddress address;
  std::string_view protocol;
  if (std::size_t slash = place.find('/'); slash != std::string_view::npos) {
    protocol = place.substr(0, slash);
    place = place.substr(slash + 1);
  }
  if (!protocol.empty() && protocol != "unix" && protocol != "tcp" && protocol != "inet" &&
      protocol != "inet6") {
    return std::nullopt;
  }
  if (place.size() >= 2 && place.front() == '[' && place.back() == ']') {
    place = place.substr(1, place.size() - 2);
  }
  address.local = protocol == "unix" || (protocol.empty() && (place.empty() || place == "unix"));
  if (!address.local) {
    if (place.empty()) return std::nullopt;
    address.host = place;
  }
  // NUMBER, then an optional .SCREEN, all digits.
  std::size_t dot = number.find('.');
  std::string_view screen =
      dot == std::string_view::npos ? std::string_view() : number.substr(dot + 1);
  number = number.substr(0, dot);
  auto allDigits = [](std::string_view digits) {
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!allDigits(number) || (dot != std::string_view::npos && !allDigits(screen))) {
    return std::nullopt;
  }
  auto [end, error] =
      std::from_chars(number.data(), number.data() + number.size(), address.display);
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  if (!address.local && address.display > kHighestTcpDisplay) return std::nullopt;
  return address;
}

DisplayChoice chooseDisplay(const EnvironmentLookup& lookup) {
  auto value = [&lookup](const char* name) -> std::optional<std::string> {
    const char* text = lookup(name);
    if (text == nullptr || *text == '\0') return std::nullopt;
    return std::string(text);
  };
  std::optional<std::string> display = value("DISPLAY");
  std::vector<std::string> candidates;
  if (std::optional<std::string> requested = value("QT_QPA_PLATFORM")) {
    candidates = splitPlatforms(*requested);
  }
  if (candidates.empty()) {
    // Wayland first where a compositor is named, as Qt itself would try them.
    if (value("WAYLAND_DISPLAY") || value("WAYLAND_SOCKET")) candidates.emplace_back("wayland");
    if (display) candidates.emplace_back("xcb");
    if (candidates.empty()) return {{}, "no display to open the window on (DISPLAY is not set)"};
  }

  // Each server is asked once, however many platforms share it.
  std::optional<std::string> xAnswer;
  std::optional<std::string> waylandAnswer;
  std::string kept;
  std::vector<std::string> answers;
  for (const std::string& candidate : candidates) {
    std::string answer;
    switch (kindOf(candidate)) {
      case DisplayKind::kX:
        if (!xAnswer) xAnswer = display ? probeX(*display) : "DISPLAY is not set";
        answer = *xAnswer;
        break;
      case DisplayKind::kWayland:
        if (!waylandAnswer) waylandAnswer = probeWayland(lookup);
        answer = *waylandAnswer;
        break;
      case DisplayKind::kNone:
        break;
    }
    if (answer.empty()) {
      if (!kept.empty()) kept += ';';
      kept += candidate;
    } else if (std::find(answers.begin(), answers.end(), answer) == answers.end()) {
      answers.push_back(std::move(answer));
    }
  }
  if (!kept.empty()) return {std::move(kept), {}};
  std::string problem = "cannot open the display: ";
  for (std::size_t i = 0; i < answers.size(); ++i) {
    if (i > 0) problem += "; ";
    problem += answers[i];
  }
  return {{}, std::move(problem)};
}

}  // namespace ari2xls
