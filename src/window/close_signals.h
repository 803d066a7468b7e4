#ifndef ARI2XLS_WINDOW_CLOSE_SIGNALS_H_
#define ARI2XLS_WINDOW_CLOSE_SIGNALS_H_

#include <functional>

namespace ari2xls {

/// SIGHUP, SIGINT and SIGTERM close the window as they close the terminal console.
///
/// blockCloseSignals() runs first in main, before any thread is started, so that every thread
/// inherits the mask and the signals wait for one watcher thread; watchCloseSignals() starts it.
void blockCloseSignals();
/// Starts the thread that takes each closing signal and calls `onSignal` with its number there.
void watchCloseSignals(std::function<void(int signal)> onSignal);

}  // namespace ari2xls

#endif  // ARI2XLS_WINDOW_CLOSE_SIGNALS_H_
