#ifndef ARI2XLS_WINDOW_THREAD_NAME_H_
#define ARI2XLS_WINDOW_THREAD_NAME_H_

#include <thread>

namespace ari2xls {

/// Gives `thread` the name `name` where the system keeps thread names, so that a debugger or a
/// test finds it among Qt's threads; elsewhere does nothing.
void nameThread(std::thread& thread, const char* name);

}  // namespace ari2xls

#endif  // ARI2XLS_WINDOW_THREAD_NAME_H_
