#include "charset/charset_converter.h"

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace ari2xls {
namespace {

// The program's character set. Always this name: some converters map 0x5C of "SHIFT_JIS" to a
// yen sign, which would turn every backslash of a DOS path into one.
constexpr const char* kProgramCodeset = "CP932";

// Host character sets whose bytes are shown as they are: ASCII (a C or POSIX locale) and the
// names under which code page 932 is known.
constexpr std::string_view kPassThroughCodesets[] = {
    "ANSI_X3.4-1968", "ASCII",      "US-ASCII",     "CP932",   "MS932",
    "WINDOWS-31J",    "SHIFT_JIS",  "SHIFT-JIS",    "SJIS",    "SJIS-WIN",
    "MS_KANJI",       "CSSHIFTJIS", "CSWINDOWS31J", "IBM-943", "IBM943",
};

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
    char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 'a' + 'A') : b[i];
    if (x != y) return false;
  }
  return true;
}

bool passesThroughUnchanged(std::string_view codeset) {
  if (codeset.empty()) return true;
  for (std::string_view name : kPassThroughCodesets) {
    if (equalIgnoringCase(codeset, name)) return true;
  }
  return false;
}

}  // namespace

CharsetConverter::CharsetConverter(std::string_view hostCodeset) {
  if (passesThroughUnchanged(hostCodeset)) return;
  std::string host(hostCodeset);
  iconv_t toHost = iconv_open(host.c_str(), kProgramCodeset);
  iconv_t fromHost = iconv_open(kProgramCodeset, host.c_str());
  if (toHost == kNoConversion || fromHost == kNoConversion) {
    // A set iconv does not know: the bytes pass unchanged both ways.
    if (toHost != kNoConversion) iconv_close(toHost);
    if (fromHost != kNoConversion) iconv_close(fromHost);
    return;
  }
  toHost_ = toHost;
  fromHost_ = fromHost;
  hostToUnicode_ = iconv_open("UTF-32LE", host.c_str());
}

CharsetConverter::~CharsetConverter() {
  if (toHost_ != kNoConversion) iconv_close(toHost_);
  if (fromHost_ != kNoConversion) iconv_close(fromHost_);
  if (hostToUnicode_ != kNoConversion) iconv_close(hostToUnicode_);
}

std::string CharsetConverter::toHost(std::string_view text) {
  return *convert(toHost_, text, Unconvertible::kKeep);
}

std::string CharsetConverter::fromHost(std::string_view text) {
  return *convert(fromHost_, text, Unconvertible::kKeep);
}

std::string CharsetConverter::typedFromHost(std::string_view text) {
  return *convert(fromHost_, text, Unconvertible::kReplace);
}

std::optional<std::string> CharsetConverter::toHostExactly(std::string_view text) {
  return convert(toHost_, text, Unconvertible::kFail);
}

std::size_t CharsetConverter::hostCharacterLength(std::string_view text) {
  if (hostToUnicode_ == kNoConversion) return 1;
  // Room for exactly one character: the conversion stops right behind it.
  char unit[4];
  char* out = unit;
  std::size_t outLeft = sizeof unit;
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  iconv(hostToUnicode_, nullptr, nullptr, nullptr, nullptr);
  iconv(hostToUnicode_, &in, &inLeft, &out, &outLeft);
  std::size_t length = static_cast<std::size_t>(in - text.data());
  return length > 0 ? length : 1;
}

std::optional<std::string> CharsetConverter::fromHostExactly(std::string_view text) {
  return convert(fromHost_, text, Unconvertible::kFail);
}

std::optional<std::string> CharsetConverter::convert(iconv_t descriptor, std::string_view text,
                                                     Unconvertible unconvertible) {
  if (descriptor == kNoConversion) return std::string(text);
  std::lock_guard<std::mutex> lock(mutex_);
  std::string result;
  result.reserve(text.size() * 3 / 2 + 8);
  char chunk[1024];
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  while (inLeft > 0) {
    char* out = chunk;
    std::size_t outLeft = sizeof chunk;
    std::size_t done = iconv(descriptor, &in, &inLeft, &out, &outLeft);
    result.append(chunk, static_cast<std::size_t>(out - chunk));
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // EILSEQ or EINVAL: the byte does not start a sequence that converts. It is shown as it
      // is, or the whole character is replaced; the conversion starts afresh behind it.
      if (unconvertible == Unconvertible::kFail) return std::nullopt;
      std::size_t skipped = 1;
      if (unconvertible == Unconvertible::kReplace) {
        skipped = hostCharacterLength(std::string_view(in, inLeft));
        result.push_back('?');
      } else {
        result.push_back(*in);
      }
      in += skipped;
      inLeft -= skipped;
      iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    }
  }
  // A set with shift states may need to return to its initial state at the end.
  char* out = chunk;
  std::size_t outLeft = sizeof chunk;
  if (iconv(descriptor, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1) &&
      unconvertible == Unconvertible::kFail) {
    return std::nullopt;
  }
  result.append(chunk, static_cast<std::size_t>(out - chunk));
  return result;
}

}  // namespace ari2xls
