#include "recordio/traceback_table.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "recordio/code_symbols.h"

namespace ari2xls {
namespace {

constexpr const char* kUnknown = "Unknown";

// Modules of the C++ runtime, the C library and the sanitizer runtimes of test builds: their
// frames say nothing about the program.
constexpr std::array<std::string_view, 7> kRuntimeModulePrefixes = {
    "libstdc++", "libc.so", "libc-", "libgcc_s", "ld-linux", "libasan", "libubsan",
};

// Routines of the machinery that raises a failure; the walk starts where the failure was met.
constexpr std::array<std::string_view, 3> kRaisingRoutines = {
    "ari2xls::raiseFatalError(",
    "ari2xls::CallFrames::capture(",
    "ari2xls::FileUnit::fail(",
};

// The entry of the program's thread: the frames outside it are the thread's start-up, the
// runtime's (linked into the program, so no module tells them apart) and the C library's.
constexpr std::string_view kProgramEntry = "ari2xls::runProgram(";

bool startsWithAny(std::string_view text, const auto& prefixes) {
  for (std::string_view prefix : prefixes) {
    if (text.starts_with(prefix)) return true;
  }
  return false;
}

// What is known about one code address.
struct FrameInfo {
  std::string module;
  std::uintptr_t address = 0;
  std::string routine;
};

FrameInfo describe(void* address) {
  FrameInfo info;
  info.module = kUnknown;
  info.routine = kUnknown;
  info.address = reinterpret_cast<std::uintptr_t>(address);
  std::optional<CodeLocation> location = lookUpCodeAddress(address);
  if (!location) return info;
  if (!location->module.empty()) info.module = std::move(location->module);
  info.address = location->offset;
  if (location->routine) info.routine = std::move(*location->routine);
  return info;
}

void appendFormatted(std::string& out, const char* format, auto... values) {
  int n = std::snprintf(nullptr, 0, format, values...);
  if (n <= 0) return;
  std::size_t start = out.size();
  out.resize(start + static_cast<std::size_t>(n) + 1);
  std::snprintf(out.data() + start, static_cast<std::size_t>(n) + 1, format, values...);
  out.resize(start + static_cast<std::size_t>(n));
}

}  // namespace

std::string TracebackTable::format(const CallFrames& frames) {
  std::string table;
  std::size_t count = std::min(frames.count, frames.addresses.size());
  if (count == 0 || frames.addresses[0] == nullptr) return table;
  appendFormatted(table, "%-19.19s%-10.10s%-19.19s%-12.12s%-19.19s\n", "Image", "PC", "Routine",
                  "Line", "Source");
  std::size_t lines = 0;
  for (std::size_t i = 0; i < count && lines < kMaxFrameLines; ++i) {
    void* address = frames.addresses[i];
    if (address == nullptr) break;
    FrameInfo info = describe(address);
    if (startsWithAny(info.module, kRuntimeModulePrefixes)) continue;
    if (startsWithAny(info.routine, kRaisingRoutines)) continue;
    // Line numbers and source files are not resolved: that would need the debug information.
    appendFormatted(table, "%-17.17s  %8.8lX  %-17.17s  %10.10s  %s\n", info.module.c_str(),
                    static_cast<unsigned long>(info.address), info.routine.c_str(), kUnknown,
                    kUnknown);
    ++lines;
    if (info.routine.starts_with(kProgramEntry)) break;
  }
  return table;
}

}  // namespace ari2xls
