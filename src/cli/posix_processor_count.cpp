#include <sched.h>

#include <thread>

#include "cli/processor_count.h"

namespace ari2xls {

unsigned usableProcessorCount() {
  // The set is grown until it holds every processor the system numbers: a fixed cpu_set_t ends
  // at 1024, and sched_getaffinity refuses a set smaller than the kernel's (EINVAL).
  for (int size = CPU_SETSIZE; size <= (1 << 20); size *= 2) {
    cpu_set_t* set = CPU_ALLOC(size);
    if (set == nullptr) break;
    const std::size_t bytes = CPU_ALLOC_SIZE(size);
    CPU_ZERO_S(bytes, set);
    if (sched_getaffinity(0, bytes, set) == 0) {
      const int count = CPU_COUNT_S(bytes, set);
      CPU_FREE(set);
      return count > 0 ? static_cast<unsigned>(count) : 1;
    }
    CPU_FREE(set);
  }
  // Where the affinity cannot be read, the processors the system has.
  const unsigned machine = std::thread::hardware_concurrency();
  return machine > 0 ? machine : 1;
}

}  // namespace ari2xls
