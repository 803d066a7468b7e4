#include "recordio/traceback_table.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "recordio/fatal_io_error.h"

// Outside any namespace and with external linkage, so that the test binary exports it under a
// readable name. Recurses `depth` times, then raises a failure and keeps what it carried. No
// interprocedural optimisation: an optimised build would otherwise call a local clone of it
// (constant propagation of `depth`), which has no exported name.
__attribute__((noipa)) void tracebackRecursion(int depth, ari2xls::FatalIoError& out) {
  static volatile int sink = 0;
  if (depth == 0) {
    try {
      ari2xls::raiseFatalError(ari2xls::kFileNotFound, 8, "d:\\data\\map\\abc.ari");
    } catch (ari2xls::FatalIoError& e) {
      out = e;
    }
    return;
  }
  tracebackRecursion(depth - 1, out);
  sink = sink + 1;  // work after the call keeps every level a frame of its own
}

namespace ari2xls {
namespace {

constexpr std::string_view kHeader =
    "Image              PC        Routine            Line        Source             \n";

// A column left-aligned (or right-aligned) in `width`, cut to it.
std::string column(std::string_view text, std::size_t width, bool right = false) {
  std::string cut(text.substr(0, width));
  std::string pad(width - cut.size(), ' ');
  return right ? pad + cut : cut + pad;
}

// One frame line as the table lays it out; `pc` is the address column.
std::string frameLine(std::string_view module, std::string_view pc, std::string_view routine) {
  return column(module, 17) + "  " + std::string(pc) + "  " + column(routine, 17) + "  " +
         column("Unknown", 10, true) + "  Unknown";
}

std::vector<std::string> linesOf(const std::string& table) {
  std::vector<std::string> lines;
  std::istringstream in(table);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

FatalIoError raisedAtDepth(int depth) {
  FatalIoError error;
  tracebackRecursion(depth, error);
  return error;
}

TEST(TracebackTableTest, NoReadableFrameGivesNoTable) {
  CallFrames frames;
  EXPECT_EQ(TracebackTable::format(frames), "");
  frames.count = 1;  // a null first address
  EXPECT_EQ(TracebackTable::format(frames), "");
}

TEST(TracebackTableTest, DeepRecursionIsCutAtTwentyFrameLines) {
  std::string table = TracebackTable::format(raisedAtDepth(50).frames);
  ASSERT_TRUE(table.starts_with(kHeader)) << table;
  EXPECT_EQ(table.find('\r'), std::string::npos);
  EXPECT_TRUE(table.ends_with("\n"));
  std::vector<std::string> lines = linesOf(table);
  ASSERT_EQ(lines.size(), 1 + TracebackTable::kMaxFrameLines) << table;
  // Module, relative address, routine, then line and source unresolved.
  const std::regex expected(frameLine("unit_tests", "[0-9A-F]{8}", "tracebackRecursion(int, ..."));
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], expected)) << lines[i];
  }
}

TEST(TracebackTableTest, WalkStartsWhereTheFailureWasMetAndSkipsRuntimeFrames) {
  std::string table = TracebackTable::format(raisedAtDepth(0).frames);
  std::vector<std::string> lines = linesOf(table);
  ASSERT_GE(lines.size(), 3u) << table;
  // The raising machinery is left out: the innermost line is the routine that raised.
  EXPECT_NE(lines[1].find("tracebackRecursio"), std::string::npos) << table;
  // This test's body comes next; its routine has internal linkage, so only the module is known.
  EXPECT_TRUE(lines[2].starts_with("unit_tests ")) << table;
  EXPECT_LE(lines.size(), 1 + TracebackTable::kMaxFrameLines);
  for (const std::string& line : lines) {
    for (const char* hidden :
         {"raiseFat", "CallFrames", "libc.so", "libc-", "libstdc++", "libgcc_s", "ld-linux"}) {
      EXPECT_EQ(line.find(hidden), std::string::npos) << line;
    }
  }
}

TEST(TracebackTableTest, WalkEndsAtANullAddress) {
  FatalIoError error = raisedAtDepth(3);
  ASSERT_GE(error.frames.count, 4u);
  error.frames.addresses[2] = nullptr;
  EXPECT_EQ(linesOf(TracebackTable::format(error.frames)).size(), 3u);
}

TEST(TracebackTableTest, AddressInNoModuleReadsUnknown) {
  CallFrames frames;
  frames.addresses[0] = reinterpret_cast<void*>(0x10);
  frames.count = 1;
  EXPECT_EQ(TracebackTable::format(frames),
            std::string(kHeader) + frameLine("Unknown", "00000010", "Unknown") + "\n");
}

}  // namespace
}  // namespace ari2xls
