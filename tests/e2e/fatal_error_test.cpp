// Runs that end with a fatal error: the diagnostic, the question with exit code 1, status 1,
// what the console showed up to the failure and what the failure left in d:\data\map\.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"
#include "e2e/message_boxes.h"

namespace e2e {
namespace {

/// How far the first cycle got: its console lines up to the step that fails.
enum class FailingStep {
  kNameRead,          ///< the name prompt
  kFirstReading,      ///< and the first reading line
  kCompanionReading,  ///< and the companion reading line
  kAnswerRead,        ///< the whole cycle, continue prompt included
};

/// What stdout must hold when the run fails at `step` of the first cycle for `base`.
std::string stdoutUpTo(FailingStep step, const std::string& base) {
  if (step == FailingStep::kAnswerRead) return bannerLines() + cycleLines(base, {1, 22, 2, 3});
  std::string out = bannerLines() + namePromptLine();
  if (step == FailingStep::kNameRead) return out;
  out += firstReadingLine(base);
  if (step == FailingStep::kFirstReading) return out;
  return out + companionReadingLine(base);
}

/// The worked example's raw channel file with one token replaced.
std::string rawChannelFileWith(bool header, size_t index, const std::string& token) {
  DataSet set = workedExampleDataSet();
  (header ? set.headerWords[index] : set.series1[index]) = token;
  return set.rawChannelFileText();
}

/// One failing run and all it must show and leave behind.
struct FatalCase {
  std::string name{};                             ///< test name suffix
  std::string base = "abc";                       ///< base name of the files written
  std::optional<std::string> rawChannelFile{};    ///< <base>.ari, if written
  std::optional<std::string> companionFile{};     ///< <base>.se, if written
  bool removeDataDirectory = false;               ///< take d:\data\map\ away
  std::string input{};                            ///< the whole of stdin
  std::string diagnostic{};                       ///< the diagnostic line
  FailingStep step = FailingStep::kFirstReading;  ///< how far the console got
  std::string shownBase = "abc";                  ///< base name in the console lines
  std::vector<std::string> filesAfter{};          ///< d:\data\map\ afterwards
  std::string emptyFileAfter{};                   ///< a file that must then exist and be empty
  bool noHostPath = false;                        ///< the name stands for no host file
};

/// The host path the converter shows for the DOS name `dosName` on drive d: at `driveRoot`.
std::string hostPathOf(const std::string& driveRoot, std::string dosName) {
  std::replace(dosName.begin(), dosName.end(), '\\', '/');
  return programPath(driveRoot + dosName.substr(2));
}

/// Names the case in test output.
void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.name; }

/// The cases: one per way the run can fail from the files or the console.
std::vector<FatalCase> fatalCases() {
  const DataSet example = workedExampleDataSet();
  const std::string raw = example.rawChannelFileText();
  const std::string companion = example.companionFileText();
  const std::string abcAri = "d:\\data\\map\\abc.ari";
  return {
      {.name = "MissingRawChannelFile",
       .companionFile = companion,
       .input = "abc\n",
       .diagnostic = "kovan: severe (29): file not found, unit 8, file " + abcAri,
       .filesAfter = {"abc.se"}},
      {.name = "MissingDataDirectory",
       .removeDataDirectory = true,
       .input = "abc\n",
       .diagnostic = "kovan: severe (29): file not found, unit 8, file " + abcAri},
      {.name = "EndOfInputAtNamePrompt",
       .rawChannelFile = raw,
       .companionFile = companion,
       .input = "",
       .diagnostic = "kovan: severe (24): end-of-file during read, unit -3, file CONIN$",
       .step = FailingStep::kNameRead,
       .filesAfter = {"abc.ari", "abc.se"}},
      {.name = "EndOfInputAfterBlankLinesAtNamePrompt",
       .rawChannelFile = raw,
       .companionFile = companion,
       .input = "\n   \n\t\n",
       .diagnostic = "kovan: severe (24): end-of-file during read, unit -3, file CONIN$",
       .step = FailingStep::kNameRead,
       .filesAfter = {"abc.ari", "abc.se"}},
      // The files exist under these names on Linux; the name is refused all the same.
      {.name = "QuestionMarkInBaseName",
       .base = "a?c",
       .rawChannelFile = raw,
       .companionFile = companion,
       .input = "a?c\n",
       .diagnostic =
           "kovan: severe (43): file name specification error, unit 8, file d:\\data\\map\\a?c.ari",
       .shownBase = "a?c",
       .filesAfter = {"a?c.ari", "a?c.se"},
       .noHostPath = true},
      {.name = "AsteriskInBaseName",
       .base = "a*c",
       .rawChannelFile = raw,
       .companionFile = companion,
       .input = "a*c\n",
       .diagnostic =
           "kovan: severe (43): file name specification error, unit 8, file d:\\data\\map\\a*c.ari",
       .shownBase = "a*c",
       .filesAfter = {"a*c.ari", "a*c.se"},
       .noHostPath = true},
      {.name = "RawChannelFileWith131Values",
       .rawChannelFile = withoutLastValue(raw),
       .companionFile = companion,
       .input = "abc\n0\n",
       .diagnostic = "kovan: severe (24): end-of-file during read, unit 8, file " + abcAri,
       .filesAfter = {"abc.ari", "abc.se"}},
      {.name = "EmptyRawChannelFile",
       .rawChannelFile = "",
       .companionFile = companion,
       .input = "abc\n0\n",
       .diagnostic = "kovan: severe (24): end-of-file during read, unit 8, file " + abcAri,
       .filesAfter = {"abc.ari", "abc.se"}},
      {.name = "WordInPlaceOfAChannelValue",
       .rawChannelFile = rawChannelFileWith(false, 0, "abc"),
       .companionFile = companion,
       .input = "abc\n0\n",
       .diagnostic = "kovan: severe (59): list-directed I/O syntax error, unit 8, file " + abcAri,
       .filesAfter = {"abc.ari", "abc.se"}},
      {.name = "HeaderWordOutOfRange",
       .rawChannelFile = rawChannelFileWith(true, 1, "70000"),
       .companionFile = companion,
       .input = "abc\n0\n",
       .diagnostic = "kovan: severe (64): input conversion error, unit 8, file " + abcAri,
       .filesAfter = {"abc.ari", "abc.se"}},
      {.name = "MissingCompanionFileIsLeftEmpty",
       .rawChannelFile = raw,
       .input = "abc\n0\n",
       .diagnostic =
           "kovan: severe (24): end-of-file during read, unit 9, file d:\\data\\map\\abc.se",
       .step = FailingStep::kCompanionReading,
       .filesAfter = {"abc.ari", "abc.se"},
       .emptyFileAfter = "abc.se"},
      {.name = "CompanionFieldsSeparatedByTabs",
       .rawChannelFile = raw,
       .companionFile = "11\t22\t33\t44\n",
       .input = "abc\n0\n",
       .diagnostic =
           "kovan: severe (64): input conversion error, unit 9, file d:\\data\\map\\abc.se",
       .step = FailingStep::kCompanionReading,
       .filesAfter = {"abc.ari", "abc.se"}},
      {.name = "LetterAtContinuePrompt",
       .rawChannelFile = raw,
       .companionFile = companion,
       .input = "abc\ny\nabc\n0\n",
       .diagnostic = "kovan: severe (64): input conversion error, unit -3, file CONIN$",
       .step = FailingStep::kAnswerRead,
       .filesAfter = {"abc.ari", "abc.se", "abcari.xls"}},
      {.name = "TabAtContinuePrompt",
       .rawChannelFile = raw,
       .companionFile = companion,
       .input = "abc\n\t1\nabc\n0\n",
       .diagnostic = "kovan: severe (64): input conversion error, unit -3, file CONIN$",
       .step = FailingStep::kAnswerRead,
       .filesAfter = {"abc.ari", "abc.se", "abcari.xls"}},
      {.name = "EndOfInputAtContinuePrompt",
       .rawChannelFile = raw,
       .companionFile = companion,
       .input = "abc\n",
       .diagnostic = "kovan: severe (24): end-of-file during read, unit -3, file CONIN$",
       .step = FailingStep::kAnswerRead,
       .filesAfter = {"abc.ari", "abc.se", "abcari.xls"}},
      // A null value leaves the 12 NUL bytes of the start in the name field. A NUL byte would end
      // the name early for the host, so the name is refused, shown up to its first NUL: the
      // directory itself.
      {.name = "CommaAsFirstName",
       .rawChannelFile = raw,
       .companionFile = companion,
       .input = ",\n",
       .diagnostic =
           "kovan: severe (43): file name specification error, unit 8, file d:\\data\\map\\",
       .shownBase = std::string(12, '\0'),
       .filesAfter = {"abc.ari", "abc.se"}},
      {.name = "SlashAsFirstName",
       .rawChannelFile = raw,
       .companionFile = companion,
       .input = "/\n",
       .diagnostic =
           "kovan: severe (43): file name specification error, unit 8, file d:\\data\\map\\",
       .shownBase = std::string(12, '\0'),
       .filesAfter = {"abc.ari", "abc.se"}},
  };
}

/// Failing runs from a table of cases.
class FatalErrorTest : public E2eTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(FatalErrorTest, ShowsDiagnosticAndEndsWithStatusOne) {
  const FatalCase& c = GetParam();
  if (c.rawChannelFile) writeMapFile(c.base + ".ari", *c.rawChannelFile);
  if (c.companionFile) writeMapFile(c.base + ".se", *c.companionFile);
  if (c.removeDataDirectory) std::filesystem::remove_all(driveRoot() + "/data");

  RunResult result = run(c.input);

  EXPECT_EQ(result.out, stdoutUpTo(c.step, c.shownBase));
  std::string fileName = c.diagnostic.substr(c.diagnostic.rfind(' ') + 1);
  EXPECT_TRUE(showsFatalError(result.err, {.diagnostic = c.diagnostic,
                                           .hostPath = hostPathOf(driveRoot(), fileName),
                                           .noHostPath = c.noHostPath}));
  EXPECT_EQ(describeEnd(result), "exit 1");
  EXPECT_EQ(mapDirNames(), c.filesAfter);
  if (!c.emptyFileAfter.empty()) {
    EXPECT_EQ(readMapFile(c.emptyFileAfter), std::string());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FatalErrorTest, ::testing::ValuesIn(fatalCases()),
                         [](const ::testing::TestParamInfo<FatalCase>& info) {
                           return info.param.name;
                         });

/// A base name that would lead out of the data directory.
struct EscapingName {
  std::string name{};            ///< test name suffix
  std::string typed{};           ///< the line typed at the name prompt
  std::string base{};            ///< the base name that line gives
  std::string decoyDirectory{};  ///< where, relative to the drive root, a complete data set waits
  std::string decoyBase{};       ///< the decoy's base name
  std::string shown{};  ///< the name the diagnostic shows, when the host's spelling is fixed
};

/// Names the case in test output.
void PrintTo(const EscapingName& c, std::ostream* os) { *os << c.name; }

/// Base names holding a backslash or a slash, with a data set waiting where they would lead.
class EscapingNameTest : public E2eTest, public ::testing::WithParamInterface<EscapingName> {};

TEST_P(EscapingNameTest, IsRefusedOnUnitEightBeforeAnyFileIsTouched) {
  const EscapingName& c = GetParam();
  const DataSet set = workedExampleDataSet();
  writeDriveFile(c.decoyDirectory + "/" + c.decoyBase + ".ari", set.rawChannelFileText());
  writeDriveFile(c.decoyDirectory + "/" + c.decoyBase + ".se", set.companionFileText());
  const auto before = snapshotDrive();

  RunResult result = run(c.typed + "\n0\n");

  EXPECT_EQ(result.out, stdoutUpTo(FailingStep::kFirstReading, c.base));
  // How the full-path service spells a name with "..\" or "/" is the host's; the number, the
  // unit and the directory are fixed.
  const std::string diagnostic = "kovan: severe (43): file name specification error, unit 8, file ";
  EXPECT_TRUE(showsFatalError(
      result.err, {.diagnostic = diagnostic + (c.shown.empty() ? "d:\\data\\" : c.shown),
                   .diagnosticIsPrefix = c.shown.empty()}));
  EXPECT_EQ(describeEnd(result), "exit 1");
  EXPECT_EQ(snapshotDrive(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Names, EscapingNameTest,
    // An unquoted value ends at a slash, so the slash reaches the name only inside quotes.
    ::testing::Values(EscapingName{"ParentDirectory", "..\\x", "..\\x", "data", "x"},
                      EscapingName{"SubdirectoryBySlash", "'a/b'", "a/b", "data/map/a", "b"},
                      EscapingName{"SubdirectoryByBackslash", "a\\b", "a\\b", "data/map/a", "b"},
                      // The host would see the three names end at the NUL, all of them abc.ari.
                      EscapingName{"NulByteAfterTheRawChannelFileName",
                                   std::string("'abc.ari\0'", 10), std::string("abc.ari\0", 8),
                                   "data/map", "abc", "d:\\data\\map\\abc.ari"},
                      EscapingName{"NulByteBeforeASlash", std::string("'ab\0/x'", 8),
                                   std::string("ab\0/x", 5), "data/map", "ab",
                                   "d:\\data\\map\\ab"}),
    [](const ::testing::TestParamInfo<EscapingName>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
