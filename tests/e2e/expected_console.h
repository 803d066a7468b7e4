#ifndef ARI2XLS_TESTS_E2E_EXPECTED_CONSOLE_H_
#define ARI2XLS_TESTS_E2E_EXPECTED_CONSOLE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace e2e {

/// The bytes written as pairs of hexadecimal digits, blanks between pairs allowed.
std::string bytesFromHex(std::string_view hex);

/// Code page 932 bytes as UTF-8, as iconv converts them; a byte that does not convert is kept.
std::string utf8FromCp932(std::string_view cp932);
/// UTF-8 text as code page 932 bytes; the text must convert completely.
std::string cp932FromUtf8(std::string_view utf8);

/// The four banner lines on stdout, each ending in LF.
std::string bannerLines();
/// The name prompt line on stdout.
std::string namePromptLine();

/// "d:\data\map\" + base + ".ari", blank-padded to 33 bytes.
std::string rawChannelFileName(const std::string& base);
/// "d:\data\map\" + base + ".se", blank-padded to 32 bytes.
std::string companionFileName(const std::string& base);
/// "d:\data\map\" + base + "ari.xls", blank-padded to 33 bytes.
std::string tableFileName(const std::string& base);

/// The progress line before the first reading of the raw channel file.
std::string firstReadingLine(const std::string& base);
/// The progress line before the reading of the companion file.
std::string companionReadingLine(const std::string& base);
/// The progress line before the second reading of the raw channel file.
std::string secondReadingLine(const std::string& base);
/// The line of header words H1, H5, H2, H3 in fields of 7 positions.
std::string headerWordsLine(int16_t h1, int16_t h5, int16_t h2, int16_t h3);
/// The progress line before the table file is written.
std::string tableWritingLine(const std::string& base);
/// The continue prompt line.
std::string continuePromptLine();

/// The header words as the console shows them.
struct ShownHeaderWords {
  int16_t h1, h5, h2, h3;  ///< in the order of the console line
};
/// Everything one successful cycle writes: the name prompt to the continue prompt.
std::string cycleLines(const std::string& base, ShownHeaderWords words);

/// The end-of-run question on stderr for the given exit code.
std::string endOfRunQuestion(int exitCode);

/// stdout of a run of the worked example as abc that fails when its table file is opened or
/// written: the banner and the cycle up to the table's writing line.
std::string stdoutUpToTableFile();
/// The diagnostic line of the failure `number` with `message` on the table file of abc.
std::string tableFileDiagnostic(int number, const std::string& message);

}  // namespace e2e

#endif  // ARI2XLS_TESTS_E2E_EXPECTED_CONSOLE_H_
