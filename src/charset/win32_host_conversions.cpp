#include "charset/host_conversions.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "charset/code_page_932.h"

namespace ari2xls {
namespace {

// The program's code page.
constexpr UINT kProgramCodePage = 932;

// Code pages whose conversions take no flags and cannot report a character left out (the
// stateful ISO-2022 family, the ISCII pages, UTF-7, GB 18030): a text could change unseen.
constexpr UINT kFlaglessCodePages[] = {42,    50220, 50221, 50222, 50225, 50227, 50229,
                                       52936, 54936, 57002, 57003, 57004, 57005, 57006,
                                       57007, 57008, 57009, 57010, 57011, 65000};

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (upperAscii(text[i]) != prefix[i]) return false;
  }
  return true;
}

bool isNamed(std::string_view name, std::string_view upperName) {
  return name.size() == upperName.size() && startsWithIgnoringCase(name, upperName);
}

// The number `digits` stands for; 0 where it is empty, holds anything else or is too large.
UINT codePageNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return 0;
  UINT number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + static_cast<UINT>(c - '0');
  }
  return number;
}

// The Windows code page of a host set named "UTF-8", "CP1252", "windows-1252", "1252",
// "ISO-8859-15" or "EUC-JP"; 0 for any other name.
UINT codePageOfCodeset(std::string_view name) {
  if (isNamed(name, "UTF-8") || isNamed(name, "UTF8")) return CP_UTF8;
  if (isNamed(name, "EUC-JP")) return 20932;
  if (startsWithIgnoringCase(name, "ISO-8859-")) {
    UINT part = codePageNumber(name.substr(9));
    return part >= 1 && part <= 16 ? 28590 + part : 0;
  }
  if (startsWithIgnoringCase(name, "WINDOWS-")) return codePageNumber(name.substr(8));
  if (startsWithIgnoringCase(name, "CP")) return codePageNumber(name.substr(2));
  return codePageNumber(name);
}

// Whether every byte of `text` is a complete code page 932 character: single bytes 00-7F and
// A1-DF, or a lead byte with its trail byte. Windows gives 80, A0 and FD-FF characters of its
// own that no other code page 932 converter knows; they are treated as bytes that do not convert.
bool isWholeCodePage932(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t length = cp932CharacterLength(text, i);
    if (length == 1 && !(c <= 0x7F || (c >= 0xA1 && c <= 0xDF))) return false;
    i += length;
  }
  return true;
}

// The length of the UTF-8 character that `text` starts with, 0 where it starts none: a
// complete, shortest form of a scalar value.
std::size_t utf8CharacterLength(std::string_view text) {
  unsigned char c = static_cast<unsigned char>(text[0]);
  std::size_t length;
  char32_t value;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
    value = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    value = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    value = c & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kShortest[length] || value > 0x10FFFF) return 0;
  if (value >= 0xD800 && value <= 0xDFFF) return 0;
  return length;
}

/// The conversions through the system's code page tables, by way of UTF-16.
class CodePageConversions : public HostConversions {
 public:
  explicit CodePageConversions(UINT hostCodePage) : host_(hostCodePage) {
    CPINFO info{};
    doubleByte_ = host_ != CP_UTF8 && GetCPInfo(host_, &info) != 0 && info.MaxCharSize > 1;
  }

  std::optional<std::string> convert(Direction direction, std::string_view text,
                                     Unconvertible unconvertible) override;

 private:
  /// `text` converted whole, or nullopt when any of it does not convert.
  std::optional<std::string> convertExactly(Direction direction, std::string_view text) const;
  /// The length of the character at the start of `text` in the set it is converted from; 1 for
  /// a byte that starts none.
  std::size_t characterLength(Direction direction, std::string_view text) const;

  UINT host_;
  bool doubleByte_ = false;
};

// `text` in UTF-16, or false when a byte of it is no character of `codePage`.
bool toWide(UINT codePage, std::string_view text, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  int count = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (count <= 0) return false;
  wide.resize(static_cast<std::size_t>(count));
  return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(),
                             count) == count;
}

// `wide` in `codePage`, or false when a character of it has no form there. No best fit: a
// character is never replaced by one that only looks like it.
bool fromWide(UINT codePage, const std::wstring& wide, std::string& bytes) {
  bytes.clear();
  if (wide.empty()) return true;
  const int size = static_cast<int>(wide.size());
  DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* usedDefaultOut = codePage == CP_UTF8 ? nullptr : &usedDefault;
  int count =
      WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, usedDefaultOut);
  if (count <= 0 || usedDefault) return false;
  bytes.resize(static_cast<std::size_t>(count));
  return WideCharToMultiByte(codePage, flags, wide.data(), size, bytes.data(), count, nullptr,
                             usedDefaultOut) == count &&
         !usedDefault;
}

std::optional<std::string> CodePageConversions::convertExactly(Direction direction,
                                                               std::string_view text) const {
  const bool toHost = direction == Direction::kToHost;
  if (toHost && !isWholeCodePage932(text)) return std::nullopt;
  std::wstring wide;
  std::string bytes;
  if (!toWide(toHost ? kProgramCodePage : host_, text, wide)) return std::nullopt;
  if (!fromWide(toHost ? host_ : kProgramCodePage, wide, bytes)) return std::nullopt;
  if (!toHost && !isWholeCodePage932(bytes)) return std::nullopt;
  return bytes;
}

std::size_t CodePageConversions::characterLength(Direction direction, std::string_view text) const {
  if (direction == Direction::kToHost) return cp932CharacterLength(text, 0);
  if (host_ == CP_UTF8) {
    std::size_t length = utf8CharacterLength(text);
    return length > 0 ? length : 1;
  }
  if (doubleByte_ && text.size() >= 2 && IsDBCSLeadByteEx(host_, static_cast<BYTE>(text[0])))
    return 2;
  return 1;
}

std::optional<std::string> CodePageConversions::convert(Direction direction, std::string_view text,
                                                        Unconvertible unconvertible) {
  // Most texts convert whole; only one that does not is taken character by character to find
  // what does not.
  if (std::optional<std::string> whole = convertExactly(direction, text)) return whole;
  if (unconvertible == Unconvertible::kFail) return std::nullopt;
  std::string result;
  result.reserve(text.size() * 3 / 2 + 8);
  while (!text.empty()) {
    std::size_t length = characterLength(direction, text);
    if (std::optional<std::string> piece = convertExactly(direction, text.substr(0, length))) {
      result.append(*piece);
      text.remove_prefix(length);
    } else if (unconvertible == Unconvertible::kReplace) {
      // The whole character, so that none of its bytes is read as another one.
      result.push_back('?');
      text.remove_prefix(length);
    } else {
      // The byte is kept as it is; whatever follows it is looked at afresh.
      result.push_back(text[0]);
      text.remove_prefix(1);
    }
  }
  return result;
}

}  // namespace

std::unique_ptr<HostConversions> openHostConversions(const std::string& hostCodeset) {
  UINT codePage = codePageOfCodeset(hostCodeset);
  if (codePage == 0 || codePage == kProgramCodePage || IsValidCodePage(codePage) == 0)
    return nullptr;
  for (UINT flagless : kFlaglessCodePages) {
    if (codePage == flagless) return nullptr;
  }
  return std::make_unique<CodePageConversions>(codePage);
}

}  // namespace ari2xls
