// The traceback of the diagnostic box after fatal errors met at different depths: its header,
// the layout of its frame lines, at most 20 of them, the program's own routines by name, and no
// frames of the C and C++ runtime or of the traceback machinery itself.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/message_boxes.h"

namespace e2e {
namespace {

/// The header line of the table: "Image", "PC", "Routine", "Line", "Source" in columns of 19,
/// 10, 19, 12 and 19.
const std::string kHeader =
    "Image              PC        Routine            Line        Source             ";
/// A frame line: module (17), address (8 upper-case hex digits), routine (17), line (10,
/// right-aligned) and source, two blanks between the columns.
const std::regex kFrameLine("(.{17})  ([0-9A-F]{8})  (.{17})  (.{10})  (.*)");
/// A box's text is held in a buffer of this many bytes.
constexpr size_t kTextCapacity = 16384;

/// Modules whose frames say nothing about the program.
const char* const kRuntimeModules[] = {"libstdc++", "libc.so", "libc-", "libgcc_s", "ld-linux"};
/// Routines that raise the failure or build the table: the walk starts past them.
const char* const kMachineryRoutines[] = {"ari2xls::raiseFa", "ari2xls::CallFra",
                                          "ari2xls::Traceba"};

/// `column` without the blanks that pad it.
std::string trimmed(const std::string& column) {
  size_t first = column.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return column.substr(first, column.find_last_not_of(' ') - first + 1);
}

/// One way to end the run with a fatal error.
struct FailingRun {
  std::string name;        ///< test name suffix
  std::string input;       ///< the whole of stdin
  std::string diagnostic;  ///< how the diagnostic line starts
  bool rawChannelBroken;   ///< abc.ari holds a word in place of a value
  bool companionMissing;   ///< abc.se is not there
  bool tableIsDirectory;   ///< abcari.xls is a directory
};

/// Names the case in test output.
void PrintTo(const FailingRun& c, std::ostream* os) { *os << c.name; }

/// Fatal errors raised in the console units, the readers and the writer.
class TracebackTest : public E2eTest, public ::testing::WithParamInterface<FailingRun> {};

TEST_P(TracebackTest, NamesTheProgramsRoutinesWithinTwentyFrames) {
  const FailingRun& c = GetParam();
  DataSet set = workedExampleDataSet();
  if (c.rawChannelBroken) set.series2[40] = "oops";
  writeMapFile("abc.ari", set.rawChannelFileText());
  if (!c.companionMissing) writeMapFile("abc.se", set.companionFileText());
  // (Not /dev/full: the converter locks what it opens, and tests running in parallel would
  // then meet each other's lock on the one device.)
  if (c.tableIsDirectory) {
    ASSERT_EQ(mkdir(mapPath("abcari.xls").c_str(), 0755), 0);
  }

  RunResult result = run(c.input);

  EXPECT_EQ(describeEnd(result), "exit 1");
  StderrBoxes parsed = parseBoxes(result.err);
  ASSERT_GE(parsed.boxes.size(), 2u) << result.err;
  // The diagnostic box is the last before the question.
  const MessageBox& box = parsed.boxes[parsed.boxes.size() - 2];
  ASSERT_GE(box.text.size(), 2u) << result.err;
  EXPECT_EQ(box.text[0].rfind(c.diagnostic, 0), 0u) << box.text[0];
  EXPECT_EQ(box.text[1], kHeader);

  std::string text;
  for (const auto& line : box.text) text += line + "\n";
  EXPECT_LT(text.size(), kTextCapacity);

  const std::vector<std::string> frames(box.text.begin() + 2, box.text.end());
  EXPECT_GE(frames.size(), 1u);
  EXPECT_LE(frames.size(), 20u) << text;
  bool namesOwnRoutine = false;
  for (const auto& frame : frames) {
    std::smatch columns;
    if (!std::regex_match(frame, columns, kFrameLine)) {
      ADD_FAILURE() << "frame line out of layout: " << ::testing::PrintToString(frame);
      continue;
    }
    const std::string module = trimmed(columns[1]);
    const std::string routine = trimmed(columns[3]);
    for (const char* runtime : kRuntimeModules)
      EXPECT_NE(module.rfind(runtime, 0), 0u) << "runtime frame: " << frame;
    for (const char* machinery : kMachineryRoutines)
      EXPECT_NE(routine.rfind(machinery, 0), 0u) << "traceback machinery frame: " << frame;
    // A readable name, cut to the column: the namespace and the start of a routine or type.
    if (module == "ari2xls" && std::regex_match(routine, std::regex("ari2xls::[A-Za-z]+")))
      namesOwnRoutine = true;
  }
  EXPECT_TRUE(namesOwnRoutine) << "no frame names a routine of the program:\n" << text;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, TracebackTest,
    ::testing::Values(
        FailingRun{"MissingRawChannelFile", "zzz\n", "kovan: severe (29): ", false, false, false},
        FailingRun{"EndOfInputAtNamePrompt", "", "kovan: severe (24): ", false, false, false},
        FailingRun{"WordInRawChannelFile", "abc\n0\n", "kovan: severe (59): ", true, false, false},
        FailingRun{"EmptyCompanionFile", "abc\n0\n", "kovan: severe (24): ", false, true, false},
        FailingRun{"DirectoryAsTableFile", "abc\n0\n", "kovan: severe (9): ", false, false, true},
        FailingRun{"LetterAtContinuePrompt", "abc\ny\n", "kovan: severe (64): ", false, false,
                   false}),
    [](const ::testing::TestParamInfo<FailingRun>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
