// The launcher through which the suite runs a Windows converter (scripts/wine-run in a session of
// scripts/wine-session): what a test hands the program reaches it unchanged, and what the
// program writes and how it ends reach the test unchanged, so that a Windows ari2xls.exe is
// held to the same expected bytes as the Linux build. Shown with a Windows program of the
// tests' own, tests/windows/stdio_probe.cpp, which scripts/build-windows names in
// ARI2XLS_E2E_STDIO_PROBE.

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "e2e/e2e_harness.h"

namespace e2e {
namespace {

/// The Windows program that echoes its input and reports what it received, or empty where the
/// run names none.
std::string stdioProbe() {
  const char* probe = std::getenv("ARI2XLS_E2E_STDIO_PROBE");
  return probe != nullptr ? probe : "";
}

class LauncherTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (stdioProbe().empty())
      GTEST_SKIP() << "no Windows program to launch: ARI2XLS_E2E_STDIO_PROBE is unset "
                      "(scripts/build-windows sets it and runs these tests under Wine)";
  }

  /// Runs the probe through the launcher with `input` as its whole stdin.
  RunResult runProbe(const std::string& input, const std::vector<std::string>& args) const {
    RunOptions options;
    options.program = stdioProbe();
    options.args = args;
    return run(input, options);
  }
};

TEST_F(LauncherTest, StandardStreamsCarryEveryByteUnchanged) {
  std::string everyByte;
  for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
  std::mt19937 generator(19);
  std::string large(1 << 20, '\0');
  for (char& c : large) c = static_cast<char>(generator());
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"nothing", ""},
      {"LF line ends, no CR added", "H1 H2\n\nlast\n"},
      {"CR LF line ends, none taken away", "a\r\nb\r\n"},
      {"a lone CR", "a\rb"},
      {"Ctrl-Z, the end of a text stream to the C runtime", std::string("a\x1a") + "b\n"},
      {"NUL bytes", std::string("\0x\0", 3)},
      // あ日本 in code page 932, whose second bytes include the ASCII range.
      {"double-byte characters", "\x82\xa0\x93\xfa\x96\x7b\n"},
      {"every byte value", everyByte},
      {"a megabyte of arbitrary bytes", large},
  };
  for (const Case& c : cases) {
    RunResult result = runProbe(c.bytes, {});
    EXPECT_EQ(describeEnd(result), "exit 0") << c.what;
    EXPECT_TRUE(result.out == c.bytes)
        << c.what << ": " << result.out.size() << " bytes back of " << c.bytes.size();
    EXPECT_EQ(result.err, "") << c.what;
  }
}

TEST_F(LauncherTest, ArgumentsReachTheProgramAsGiven) {
  const std::vector<std::string> args = {
      "plain",      "with blank", "",        "back\\slash\\",
      "\"quoted\"", "a\\\"b",     "--drive", "d=" + programPath(driveRoot()),
      "*.ari"};
  std::string expected;
  for (const std::string& arg : args) expected += "[" + arg + "]\n";

  RunResult result = runProbe("", args);
  EXPECT_EQ(describeEnd(result), "exit 0");
  EXPECT_EQ(result.err, expected);
}

TEST_F(LauncherTest, TheDriveRootReachesTheProgramAsAPathOfItsOwn) {
  writeMapFile("probe.txt", "d:\\data\\map\\ is here\r\n");
  RunResult result = runProbe("", {"--show", "ARI2XLS_DRIVE_D", "--show", "LC_ALL", "--read",
                                   programPath(mapPath("probe.txt"))});
  EXPECT_EQ(describeEnd(result), "exit 0");
  EXPECT_EQ(result.err, "ARI2XLS_DRIVE_D=" + programPath(driveRoot()) +
                            "\n"
                            "LC_ALL=C\n"
                            "d:\\data\\map\\ is here\r\n");
}

TEST_F(LauncherTest, TheExitStatusComesBackUnchanged) {
  for (int status : {0, 1, 2, 3, 130, 143}) {
    RunResult result = runProbe("", {"--status", std::to_string(status)});
    EXPECT_EQ(describeEnd(result), "exit " + std::to_string(status));
  }
}

}  // namespace
}  // namespace e2e
