// The host's character set and language: console lines in UTF-8 under a UTF-8 locale and as the
// converter's own code page 932 bytes otherwise, Japanese base names typed in UTF-8, and the
// Japanese or English texts of the end-of-run question.

#include <gtest/gtest.h>
#include <locale.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"
#include "e2e/message_boxes.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

/// True when the C library can load the locale `name`.
bool localeInstalled(const std::string& name) {
  locale_t locale = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return false;
  freelocale(locale);
  return true;
}

/// `cp932` as a run shows it: converted to UTF-8 under a UTF-8 locale, unchanged otherwise.
std::string shownAs(bool utf8, const std::string& cp932) {
  return utf8 ? utf8FromCp932(cp932) : cp932;
}

/// The lines of `text`, each without its LF.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

/// A drive holding the worked example as abc.
class HostCharsetTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    writeDataSet("abc");
  }
  /// Writes <base>.ari and <base>.se of the worked example; `base` is the name on the host.
  void writeDataSet(const std::string& base) const { E2eTest::writeDataSet(base, set_); }
  /// The data set written.
  const DataSet set_ = workedExampleDataSet();
};

/// One locale setting and whether the console then speaks UTF-8.
struct ConsoleLocale {
  std::string name;                 ///< test name suffix
  std::vector<std::string> locale;  ///< the locale variables of the run
  std::string requiredLocale;       ///< a locale that must be installed, or empty
  bool utf8;                        ///< console lines are converted to UTF-8
};

/// Names the case in test output.
void PrintTo(const ConsoleLocale& c, std::ostream* os) { *os << c.name; }

/// The console under locales whose character set is ASCII or UTF-8.
class ConsoleCharsetTest : public HostCharsetTest,
                           public ::testing::WithParamInterface<ConsoleLocale> {};

TEST_P(ConsoleCharsetTest, ConsoleLinesAreInTheLocalesCharacterSetAndFilesAreNot) {
  const ConsoleLocale& c = GetParam();
  if (!c.requiredLocale.empty() && !localeInstalled(c.requiredLocale))
    GTEST_SKIP() << "locale " << c.requiredLocale << " is not installed";
  // A Windows program's console texts are code page 932 whatever the locale variables say.
  const bool utf8 = c.utf8 && !launchedOnWindows();

  RunResult result = run("abc\n0\n", {.locale = c.locale});

  EXPECT_EQ(result.out, shownAs(utf8, bannerLines() + cycleLines("abc", {1, 22, 2, 3})));
  std::vector<std::string> lines = linesOf(result.out);
  ASSERT_GE(lines.size(), 3u);
  if (utf8) {
    EXPECT_EQ(lines[1], " ariデータをexcel fileに変換するプログラムです。");
    // The backslashes of the data directory stay backslashes: never a yen sign.
    EXPECT_EQ(lines[2], " ariデータがd:\\data\\map\\にあることを確認して下さい。");
  } else {
    EXPECT_EQ(lines[1], linesOf(bannerLines())[1]);
    EXPECT_EQ(lines[1].substr(0, 8), bytesFromHex("20 61 72 69 83 66 81 5b"))
        << "raw code page 932";
  }
  EXPECT_EQ(result.err, endOfRunQuestion(0));
  EXPECT_EQ(describeEnd(result), "exit 0");
  // File contents are never converted.
  EXPECT_EQ(readMapFile("abcari.xls"), set_.expectedTableFile());
}

INSTANTIATE_TEST_SUITE_P(
    Locales, ConsoleCharsetTest,
    ::testing::Values(ConsoleLocale{"LcAllC", {"LC_ALL=C"}, "", false},
                      ConsoleLocale{"LcAllPosix", {"LC_ALL=POSIX"}, "", false},
                      ConsoleLocale{"Unset", {}, "", false},
                      ConsoleLocale{"LcAllCUtf8", {"LC_ALL=C.UTF-8"}, "C.UTF-8", true},
                      ConsoleLocale{"LangCUtf8", {"LANG=C.UTF-8"}, "C.UTF-8", true},
                      ConsoleLocale{"LcCtypeCUtf8", {"LC_CTYPE=C.UTF-8"}, "C.UTF-8", true}),
    [](const ::testing::TestParamInfo<ConsoleLocale>& info) { return info.param.name; });

/// A base name typed in a given character set and the data set it must find.
struct TypedBaseName {
  std::string name;    ///< test name suffix
  bool utf8;           ///< typed under C.UTF-8 (else LC_ALL=C, raw code page 932)
  std::string typed;   ///< the bytes typed at the name prompt, without LF
  std::string onHost;  ///< the base name of the files on the host, in the locale's set
};

/// Names the case in test output.
void PrintTo(const TypedBaseName& c, std::ostream* os) { *os << c.name; }

/// Japanese base names: converted to code page 932 for the converter, counted in its bytes,
/// and converted back for the names on the host.
class JapaneseBaseNameTest : public HostCharsetTest,
                             public ::testing::WithParamInterface<TypedBaseName> {};

TEST_P(JapaneseBaseNameTest, OpensAndCreatesTheFilesOfThatName) {
  const TypedBaseName& c = GetParam();
  if (launchedOnWindows() && !c.utf8) {
    GTEST_SKIP() << "Wine keeps a Windows program's file names in UTF-8 on the host: raw code "
                    "page 932 bytes there are no name the program can open";
  }
  if (c.utf8 && !localeInstalled("C.UTF-8")) GTEST_SKIP() << "locale C.UTF-8 is not installed";
  writeDataSet(c.onHost);
  const std::string base = c.utf8 ? cp932FromUtf8(c.onHost) : c.onHost;  // as the converter has it
  ASSERT_LE(base.size(), 12u);
  // A Windows console speaks code page 932 whatever the locale: the name is typed in it and the
  // lines come back in it, while the names on the host are still UTF-8.
  const bool utf8Console = c.utf8 && !launchedOnWindows();
  const std::string typed = c.utf8 && launchedOnWindows() ? cp932FromUtf8(c.typed) : c.typed;

  RunResult result = run(typed + "\n0\n", {.locale = {c.utf8 ? "LC_ALL=C.UTF-8" : "LC_ALL=C"}});

  EXPECT_EQ(result.out, shownAs(utf8Console, bannerLines() + cycleLines(base, {1, 22, 2, 3})));
  EXPECT_EQ(result.err, endOfRunQuestion(0));
  EXPECT_EQ(describeEnd(result), "exit 0");
  EXPECT_EQ(readMapFile(c.onHost + "ari.xls"), set_.expectedTableFile());
  std::vector<std::string> expected = {"abc.ari", "abc.se", c.onHost + ".ari", c.onHost + ".se",
                                       c.onHost + "ari.xls"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(mapDirNames(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, JapaneseBaseNameTest,
    ::testing::Values(
        TypedBaseName{"ThreeCharacters", true, "データ", "データ"},
        TypedBaseName{"SixCharactersFillTheField", true, "データファイ", "データファイ"},
        TypedBaseName{"SeventhCharacterIsCut", true, "データファイル", "データファイ"},
        TypedBaseName{"MixedWithAscii", true, "abcdefghデータ", "abcdefghデー"},
        // Under LC_ALL=C the typed bytes are the converter's and the host's alike.
        TypedBaseName{"CodePage932UnderC", false, bytesFromHex("83 66 81 5b 83 5e"),
                      bytesFromHex("83 66 81 5b 83 5e")}),
    [](const ::testing::TestParamInfo<TypedBaseName>& info) { return info.param.name; });

TEST_F(HostCharsetTest, FieldCutInsideADoubleByteCharacterIsAnInvalidName) {
  if (!localeInstalled("C.UTF-8")) GTEST_SKIP() << "locale C.UTF-8 is not installed";
  // "abcdefghi" and "データ" are 15 bytes in code page 932: the 12-byte field ends with the
  // first byte of "ー", which with the ".ari" after it is no character at all.
  const std::string base = "abcdefghi" + bytesFromHex("83 66 81");
  const auto before = snapshotDrive();
  // A Windows console speaks code page 932 whatever the locale.
  const bool utf8Console = !launchedOnWindows();
  const std::string typed = "abcdefghiデータ";

  RunResult result =
      run((utf8Console ? typed : cp932FromUtf8(typed)) + "\n0\n", {.locale = {"LC_ALL=C.UTF-8"}});

  EXPECT_EQ(result.out,
            shownAs(utf8Console, bannerLines() + namePromptLine() + firstReadingLine(base)));
  EXPECT_TRUE(showsFatalError(
      result.err, {.diagnostic = shownAs(utf8Console,
                                         "kovan: severe (43): file name specification error, "
                                         "unit 8, file d:\\data\\map\\" +
                                             base + ".ari"),
                   .noHostPath = true}));
  EXPECT_EQ(describeEnd(result), "exit 1");
  EXPECT_EQ(snapshotDrive(), before);
}

TEST_F(HostCharsetTest, TypedCharacterTheCodePageLacksIsAQuestionMark) {
  if (launchedOnWindows())
    GTEST_SKIP() << "a Windows console gives the program code page 932, in which no character "
                    "it lacks can be typed";
  if (!localeInstalled("C.UTF-8")) GTEST_SKIP() << "locale C.UTF-8 is not installed";
  // "é" is C3 A9 in UTF-8; passed through, those bytes would read as "ﾃｩ" in code page 932 and
  // find this data set.
  writeDataSet("ﾃｩ");
  const auto before = snapshotDrive();

  RunResult result = run("é\n0\n", {.locale = {"LC_ALL=C.UTF-8"}});

  EXPECT_EQ(result.out, utf8FromCp932(bannerLines() + namePromptLine() + firstReadingLine("?")));
  EXPECT_TRUE(showsFatalError(
      result.err, {.diagnostic = "kovan: severe (43): file name specification error, unit 8, file "
                                 "d:\\data\\map\\?.ari",
                   .noHostPath = true}));
  EXPECT_EQ(describeEnd(result), "exit 1");
  EXPECT_EQ(snapshotDrive(), before) << "no file of another name read or written";

  // At the continue prompt it is a '?' too, which no number holds.
  result = run("abc\n1é\n", {.locale = {"LC_ALL=C.UTF-8"}});
  EXPECT_TRUE(showsFatalError(
      result.err, {.diagnostic = "kovan: severe (64): input conversion error, unit -3, file "
                                 "CONIN$"}));
  EXPECT_EQ(describeEnd(result), "exit 1");
}

/// "ﾌﾟﾛｸﾞﾗﾑは終了しました. 終了ｺｰﾄﾞ = " in code page 932.
const std::string kJapaneseFirstPart = bytesFromHex(
    "cc df db b8 de d7 d1 82 cd 8f 49 97 b9 82 b5 82 dc 82 b5 82 bd 2e 20 8f 49 97 b9 ba b0 c4 de "
    "20 3d 20");
/// "Marlow を終了しますか?" in code page 932.
const std::string kJapaneseSecondPart =
    bytesFromHex("4d 61 72 6c 6f 77 20 82 f0 8f 49 97 b9 82 b5 82 dc 82 b7 82 a9 3f");

/// A locale setting, the text set it selects, and what decides its character set.
struct TextSetLocale {
  std::string name;                         ///< test name suffix
  std::vector<std::string> locale;          ///< the locale variables of the run
  bool japanese;                            ///< the Japanese text set is chosen
  std::vector<std::string> namedLocales{};  ///< every locale the variables name
  bool utf8Ctype = false;                   ///< LC_CTYPE is a UTF-8 locale
};

/// Names the case in test output.
void PrintTo(const TextSetLocale& c, std::ostream* os) { *os << c.name; }

/// Where the locales come from: the system's installed set, or stand-ins for ja_JP.UTF-8 and
/// de_DE.UTF-8 made from C.UTF-8's data and found through LOCPATH, so that both the installed and
/// the missing case are seen on every machine.
enum class LocaleSource { kSystem, kStandIns };

/// The system's C.UTF-8 data, from which the stand-ins are made.
constexpr const char* kCUtf8Data = "/usr/lib/locale/C.utf8";

/// The text set of the end-of-run question, chosen by the language of the locale.
class EndOfRunTextSetTest
    : public HostCharsetTest,
      public ::testing::WithParamInterface<std::tuple<TextSetLocale, LocaleSource>> {
 protected:
  /// Makes stand-ins for `names` in a directory of their own and returns it.
  std::string makeStandInLocales(const std::vector<std::string>& names) const {
    std::string directory = workingDirectory() + "/locales";
    for (const auto& name : names) {
      fs::create_directories(directory + "/" + name);
      for (const auto& entry : fs::directory_iterator(kCUtf8Data))
        fs::create_symlink(entry.path(),
                           directory + "/" + name + "/" + entry.path().filename().string());
    }
    return directory;
  }
};

TEST_P(EndOfRunTextSetTest, QuestionIsInTheLocalesLanguage) {
  const auto& [c, source] = GetParam();
  RunOptions options{.locale = c.locale};
  bool allInstalled;
  if (source == LocaleSource::kStandIns) {
    if (!fs::is_directory(kCUtf8Data)) GTEST_SKIP() << "no C.UTF-8 data at " << kCUtf8Data;
    options.locale.push_back("LOCPATH=" + makeStandInLocales({"ja_JP.UTF-8", "de_DE.UTF-8"}));
    allInstalled = true;
  } else {
    allInstalled = std::all_of(c.namedLocales.begin(), c.namedLocales.end(), localeInstalled);
  }
  // setlocale(LC_ALL, "") loads every category or none: with one locale missing the run keeps
  // the C locale, so its bytes pass unchanged while the language is still read from the names.
  // A Windows program reads the language from the same names, but its console texts are code
  // page 932 whatever the locale.
  bool utf8 = !launchedOnWindows() && allInstalled && c.utf8Ctype;

  RunResult result = run("abc\n0\n", options);

  const std::string question =
      c.japanese ? kJapaneseFirstPart + "0\n" + kJapaneseSecondPart + "\n"
                 : std::string("Program Terminated with exit code 0\nExit Window?\n");
  EXPECT_EQ(result.err, "ari2xls\n" + shownAs(utf8, question) + "[y/N]\n")
      << (utf8 ? "UTF-8 expected" : "code page 932 expected");
  if (c.japanese && utf8) {
    EXPECT_EQ(result.err,
              "ari2xls\nﾌﾟﾛｸﾞﾗﾑは終了しました. 終了ｺｰﾄﾞ = 0\nMarlow を終了しますか?\n[y/N]\n");
  }
  EXPECT_EQ(result.out, shownAs(utf8, bannerLines() + cycleLines("abc", {1, 22, 2, 3})));
  EXPECT_EQ(describeEnd(result), "exit 0");
}

INSTANTIATE_TEST_SUITE_P(
    Locales, EndOfRunTextSetTest,
    ::testing::Combine(
        ::testing::Values(
            TextSetLocale{"LcAllJapanese", {"LC_ALL=ja_JP.UTF-8"}, true, {"ja_JP.UTF-8"}, true},
            TextSetLocale{"LangJapanese", {"LANG=ja_JP.UTF-8"}, true, {"ja_JP.UTF-8"}, true},
            TextSetLocale{"LcMessagesJapanese",
                          {"LANG=C.UTF-8", "LC_MESSAGES=ja_JP.UTF-8"},
                          true,
                          {"C.UTF-8", "ja_JP.UTF-8"},
                          true},
            TextSetLocale{"LangGerman", {"LANG=de_DE.UTF-8"}, false, {"de_DE.UTF-8"}, true},
            TextSetLocale{"LcAllWinsOverJapaneseLang",
                          {"LC_ALL=C.UTF-8", "LANG=ja_JP.UTF-8"},
                          false,
                          {"C.UTF-8"},
                          true},
            TextSetLocale{"LcMessagesWinsOverJapaneseLang",
                          {"LANG=ja_JP.UTF-8", "LC_MESSAGES=C.UTF-8"},
                          false,
                          {"ja_JP.UTF-8", "C.UTF-8"},
                          true}),
        ::testing::Values(LocaleSource::kSystem, LocaleSource::kStandIns)),
    [](const ::testing::TestParamInfo<std::tuple<TextSetLocale, LocaleSource>>& info) {
      return std::get<0>(info.param).name +
             (std::get<1>(info.param) == LocaleSource::kSystem ? "SystemLocales" : "StandIns");
    });

}  // namespace
}  // namespace e2e
