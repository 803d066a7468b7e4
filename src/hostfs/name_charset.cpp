#include "hostfs/name_charset.h"

#include <langinfo.h>

#include <cerrno>
#include <cstddef>

namespace ari2xls {
namespace {

// The program's character set. Always this name: some converters map 0x5C of "SHIFT_JIS" to a
// yen sign, which would not be the byte the name was typed with.
constexpr const char* kProgramCodeset = "CP932";

// Host character sets whose names pass as they are: ASCII (a C or POSIX locale) and the names
// under which code page 932 is known.
constexpr std::string_view kUnchangedCodesets[] = {
    "ANSI_X3.4-1968", "ASCII",      "US-ASCII",     "CP932",   "MS932",
    "WINDOWS-31J",    "SHIFT_JIS",  "SHIFT-JIS",    "SJIS",    "SJIS-WIN",
    "MS_KANJI",       "CSSHIFTJIS", "CSWINDOWS31J", "IBM-943", "IBM943",
};

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

bool isUnchangedCodeset(std::string_view codeset) {
  if (codeset.empty()) return true;
  for (std::string_view name : kUnchangedCodesets) {
    if (equalIgnoringCase(codeset, name)) return true;
  }
  return false;
}

}  // namespace

std::string localeCodeset() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr ? codeset : "";
}

NameCharset::NameCharset(std::string_view hostCodeset) {
  if (isUnchangedCodeset(hostCodeset)) return;
  // A set iconv does not know leaves the descriptor at kNoConversion: names pass unchanged.
  toHost_ = iconv_open(std::string(hostCodeset).c_str(), kProgramCodeset);
}

NameCharset::~NameCharset() {
  if (toHost_ != kNoConversion) iconv_close(toHost_);
}

std::optional<std::string> NameCharset::toHost(std::string_view name) {
  if (toHost_ == kNoConversion) return std::string(name);
  std::string result;
  char chunk[256];
  char* in = const_cast<char*>(name.data());
  std::size_t inLeft = name.size();
  iconv(toHost_, nullptr, nullptr, nullptr, nullptr);
  while (inLeft > 0) {
    char* out = chunk;
    std::size_t outLeft = sizeof chunk;
    std::size_t done = iconv(toHost_, &in, &inLeft, &out, &outLeft);
    result.append(chunk, static_cast<std::size_t>(out - chunk));
    // EILSEQ or EINVAL: a byte sequence without a character in either set.
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) return std::nullopt;
  }
  // A set with shift states may need to return to its initial state at the end.
  char* out = chunk;
  std::size_t outLeft = sizeof chunk;
  if (iconv(toHost_, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  result.append(chunk, static_cast<std::size_t>(out - chunk));
  return result;
}

}  // namespace ari2xls
