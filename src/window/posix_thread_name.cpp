#include <pthread.h>

#include "window/thread_name.h"

namespace ari2xls {

void nameThread(std::thread& thread, const char* name) {
  // The name is a label only: a system that refuses it (too long, thread gone) changes nothing.
  pthread_setname_np(thread.native_handle(), name);
}

}  // namespace ari2xls
