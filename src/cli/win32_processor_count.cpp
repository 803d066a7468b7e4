#include "cli/processor_count.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <bit>
#include <thread>

namespace ari2xls {

unsigned usableProcessorCount() {
  // A process whose threads may run in several processor groups (a machine of more than 64
  // processors) may use every active one; the affinity mask describes a single group only.
  USHORT groups = 0;
  if (GetProcessGroupAffinity(GetCurrentProcess(), &groups, nullptr) == 0 && groups > 1) {
    const DWORD all = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    if (all > 0) return static_cast<unsigned>(all);
  }
  DWORD_PTR processMask = 0;
  DWORD_PTR systemMask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask) != 0) {
    const int count = std::popcount(static_cast<unsigned long long>(processMask));
    if (count > 0) return static_cast<unsigned>(count);
  }
  // Where the affinity cannot be read, the processors the system has.
  const unsigned machine = std::thread::hardware_concurrency();
  return machine > 0 ? machine : 1;
}

}  // namespace ari2xls
