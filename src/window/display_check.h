#ifndef ARI2XLS_WINDOW_DISPLAY_CHECK_H_
#define ARI2XLS_WINDOW_DISPLAY_CHECK_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ari2xls {

/// `value` from the environment as a message shows it: its control bytes as \xNN.
std::string shownInMessage(std::string_view value);

/// Where an X display name (DISPLAY) says its server listens.
struct XServerAddress {
  /// True for the server's local socket (no host, or the host "unix").
  bool local = true;
  /// The host to reach over TCP when not local.
  std::string host;
  /// The display number: the local socket's suffix, the TCP port less 6000.
  int display = 0;
};

/// The address of the X display `name` ([PROTOCOL/][HOST]:NUMBER[.SCREEN]); nullopt when the
/// name is not of that form.
std::optional<XServerAddress> parseXDisplay(std::string_view name);

/// What the window may hand to its platform plugin.
struct DisplayChoice {
  /// The platforms to try in order, as QT_QPA_PLATFORM takes them; empty when none can open
  /// its display.
  std::string platforms;
  /// Why none can: each display tried and what it answered (empty when `platforms` is not).
  std::string problem;
};

/// Reads an environment variable; null when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

/// Decides which platforms can open their display before any is loaded: Qt aborts the process
/// when none of the platforms it tries connects, which tells the user nothing and looks like a
/// crash. The platforms are those QT_QPA_PLATFORM names or, when it is not set, Wayland (with
/// WAYLAND_DISPLAY) before X (with DISPLAY); each Wayland and X display is kept only when a
/// connection to its server's socket succeeds. Other platforms (offscreen, minimal, ...) need
/// no display server and are kept as they are.
DisplayChoice chooseDisplay(const EnvironmentLookup& lookup);

}  // namespace ari2xls

#endif  // ARI2XLS_WINDOW_DISPLAY_CHECK_H_
