#include "console/win32_console_text.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstddef>

namespace ari2xls {
namespace {

constexpr UINT kProgramCodePage = 932;

// `typed` in code page 932, or false when a character of it has none; no best fit, so that no
// character turns into one that only looks like it.
bool codePage932Exactly(std::wstring_view typed, std::string& bytes) {
  bytes.clear();
  if (typed.empty()) return true;
  const int size = static_cast<int>(typed.size());
  BOOL usedDefault = FALSE;
  int count = WideCharToMultiByte(kProgramCodePage, WC_NO_BEST_FIT_CHARS, typed.data(), size,
                                  nullptr, 0, nullptr, &usedDefault);
  if (count <= 0 || usedDefault) return false;
  bytes.resize(static_cast<std::size_t>(count));
  return WideCharToMultiByte(kProgramCodePage, WC_NO_BEST_FIT_CHARS, typed.data(), size,
                             bytes.data(), count, nullptr, &usedDefault) == count &&
         !usedDefault;
}

bool isHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::wstring consoleTextOf(std::string_view text) {
  std::wstring wide;
  if (text.empty()) return wide;
  const int size = static_cast<int>(text.size());
  int count = MultiByteToWideChar(kProgramCodePage, 0, text.data(), size, nullptr, 0);
  if (count <= 0) return wide;
  wide.resize(static_cast<std::size_t>(count));
  count = MultiByteToWideChar(kProgramCodePage, 0, text.data(), size, wide.data(), count);
  wide.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  return wide;
}

std::wstring withoutControlSequences(std::wstring_view text) {
  std::wstring kept;
  kept.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'\x1b' || i + 1 >= text.size() || text[i + 1] != L'[') {
      kept.push_back(text[i]);
      continue;
    }
    // Parameters and intermediates (0x20-0x3F) up to the final byte (0x40-0x7E).
    std::size_t end = i + 2;
    while (end < text.size() && text[end] >= 0x20 && text[end] <= 0x3F) ++end;
    i = end < text.size() && text[end] >= 0x40 && text[end] <= 0x7E ? end : end - 1;
  }
  return kept;
}

std::string typedCodePage932Of(std::wstring_view typed) {
  std::string whole;
  if (codePage932Exactly(typed, whole)) return whole;
  // Character by character: a surrogate pair is one character and becomes one '?'.
  std::string result;
  std::string piece;
  while (!typed.empty()) {
    std::size_t length =
        typed.size() >= 2 && isHighSurrogate(typed[0]) && isLowSurrogate(typed[1]) ? 2 : 1;
    if (codePage932Exactly(typed.substr(0, length), piece)) {
      result.append(piece);
    } else {
      result.push_back('?');
    }
    typed.remove_prefix(length);
  }
  return result;
}

}  // namespace ari2xls
