/*
 * Builds, byte for byte, the console text that the tests compare with the converter's stdout and
 * stderr. Small builders for file names and single lines feed cycleLines, which joins them in the
 * order the converter prints them, and stdoutUpToTableFile cuts that result short. Japanese text
 * is spelled as hexadecimal code page 932 bytes, so the expected bytes do not depend on the
 * encoding of the source. The functions share no mutable state and can be called in any order.
 */
#include "e2e/expected_console.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace e2e {
namespace {

/// The converter's data directory as it writes it.
constexpr std::string_view kDirectory = "d:\\data\\map\\";

/// `text` padded with blanks to `length` bytes.
std::string padded(std::string text, size_t length) {
  // Text already at or over `length` is returned whole, never cut. NUL bytes count like others, so
  // a base of 12 NULs still gives a 28-byte .ari name and 5 blanks.
  if (text.size() < length) text.append(length - text.size(), ' ');
  return text;
}

/// One console line: the bytes and the LF that ends them.
std::string line(std::string_view bytes) { return std::string(bytes) + "\n"; }

/// `text` converted by iconv from `from` to `to`; a byte that does not convert is kept as it is
/// when `keepBadBytes`, and is an error otherwise.
std::string convert(const char* to, const char* from, std::string_view text, bool keepBadBytes) {
  iconv_t descriptor = iconv_open(to, from);
  if (descriptor == reinterpret_cast<iconv_t>(-1))
    throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
  std::string result;
  // iconv takes a non-const pointer but only advances it; the text itself is not modified.
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  while (inLeft > 0) {
    char chunk[256];
    char* out = chunk;
    size_t outLeft = sizeof chunk;
    size_t done = iconv(descriptor, &in, &inLeft, &out, &outLeft);
    // What was converted before a stop is kept first, so a bad byte lands after the good text
    // preceding it.
    result.append(chunk, static_cast<size_t>(out - chunk));
    // E2BIG only means the chunk is full: `in` and `inLeft` have already advanced, and the next
    // pass continues from there.
    if (done == static_cast<size_t>(-1) && errno != E2BIG) {
      if (!keepBadBytes) {
        iconv_close(descriptor);
        throw std::invalid_argument("text does not convert to " + std::string(to));
      }
      // Also reached for a multibyte character cut off at the end of the text, whose bytes are
      // then copied one by one.
      result.push_back(*in++);
      --inLeft;
      // Puts the descriptor back in its initial state, so the next byte is read as the start of a
      // character.
      iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(descriptor);
  return result;
}

}  // namespace

std::string bytesFromHex(std::string_view hex) {
  std::string bytes;
  for (size_t i = 0; i < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    // A last digit without a partner throws instead of yielding a wrong byte.
    if (i + 1 >= hex.size()) throw std::invalid_argument("odd hex string");
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    i += 2;
  }
  return bytes;
}

std::string utf8FromCp932(std::string_view cp932) { return convert("UTF-8", "CP932", cp932, true); }

std::string cp932FromUtf8(std::string_view utf8) { return convert("CP932", "UTF-8", utf8, false); }

std::string bannerLines() {
  const std::string rule = " " + std::string(46, '+');
  // "ariデータをexcel fileに変換するプログラムです。" (47 bytes, code page 932)
  const std::string first = bytesFromHex(
      "61 72 69 83 66 81 5b 83 5e 82 f0 65 78 63 65 6c 20 66 69 6c 65 82 c9 95 cf 8a b7 82 b7 82 "
      "e9 83 76 83 8d 83 4f 83 89 83 80 82 c5 82 b7 81 42");
  // "ariデータがd:\data\map\にあることを確認して下さい。" (51 bytes, code page 932)
  const std::string second = bytesFromHex(
      "61 72 69 83 66 81 5b 83 5e 82 aa 64 3a 5c 64 61 74 61 5c 6d 61 70 5c 82 c9 82 a0 82 e9 82 "
      "b1 82 c6 82 f0 8a 6d 94 46 82 b5 82 c4 89 ba 82 b3 82 a2 81 42");
  return line(rule) + line(" " + first) + line(" " + second) + line(rule);
}

std::string namePromptLine() {
  // "ariデータファイルを入力してください (xxx.ari):" (46 bytes, code page 932)
  return line(" " + bytesFromHex("61 72 69 83 66 81 5b 83 5e 83 74 83 40 83 43 83 8b 82 f0 93 fc "
                                 "97 cd 82 b5 82 c4 82 ad 82 be 82 b3 82 a2 20 28 78 78 78 2e 61 "
                                 "72 69 29 3a"));
}

std::string rawChannelFileName(const std::string& base) {
  // For abc the name takes 19 bytes, so 14 blanks follow.
  return padded(std::string(kDirectory) + base + ".ari", 33);
}

std::string companionFileName(const std::string& base) {
  return padded(std::string(kDirectory) + base + ".se", 32);
}

std::string tableFileName(const std::string& base) {
  return padded(std::string(kDirectory) + base + "ari.xls", 33);
}

std::string firstReadingLine(const std::string& base) {
  return line(" reading a file    :" + rawChannelFileName(base));
}

std::string companionReadingLine(const std::string& base) {
  return line(" reading a file    :" + companionFileName(base));
}

std::string secondReadingLine(const std::string& base) {
  // Unlike the first reading line, this one has no blanks or colon before the name.
  return line(" reading a file" + rawChannelFileName(base));
}

std::string headerWordsLine(int16_t h1, int16_t h5, int16_t h2, int16_t h3) {
  char buffer[64];
  // The widest value, -32768, takes 6 of the 7 positions, so neighbouring fields stay apart and
  // the 28 characters fit the buffer.
  std::snprintf(buffer, sizeof buffer, "%7d%7d%7d%7d", h1, h5, h2, h3);
  return line(buffer);
}

std::string tableWritingLine(const std::string& base) {
  // "ファイルを書き込み中" (20 bytes, code page 932)
  const std::string writing =
      bytesFromHex("83 74 83 40 83 43 83 8b 82 f0 8f 91 82 ab 8d 9e 82 dd 92 86");
  return line(" " + writing + tableFileName(base));
}

std::string continuePromptLine() { return line(" more data yes or no (1/0)  :"); }

std::string cycleLines(const std::string& base, ShownHeaderWords words) {
  return namePromptLine() + firstReadingLine(base) + companionReadingLine(base) +
         secondReadingLine(base) + headerWordsLine(words.h1, words.h5, words.h2, words.h3) +
         tableWritingLine(base) + continuePromptLine();
}

std::string endOfRunQuestion(int exitCode) {
  return "ari2xls\nProgram Terminated with exit code " + std::to_string(exitCode) +
         "\nExit Window?\n[y/N]\n";
}

std::string stdoutUpToTableFile() {
  std::string cycle = cycleLines("abc", {1, 22, 2, 3});
  // Cutting by length works only while the continue prompt is the last line of cycleLines.
  return bannerLines() + cycle.substr(0, cycle.size() - continuePromptLine().size());
}

std::string tableFileDiagnostic(int number, const std::string& message) {
  // The name is unpadded here and no LF follows, unlike in the console lines.
  return "kovan: severe (" + std::to_string(number) + "): " + message +
         ", unit 10, file d:\\data\\map\\abcari.xls";
}

}  // namespace e2e
