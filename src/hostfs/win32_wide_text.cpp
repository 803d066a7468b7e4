/*
 * Converts between host bytes and UTF-16, each way with two Windows calls: one measures, the next
 * fills a buffer of that size. widen() refuses invalid bytes with nullopt, while narrow()
 * substitutes characters and reports failure only as an empty string.
 */
#include "hostfs/win32_wide_text.h"

#include <windows.h>

#include <climits>

#include "hostfs/ascii_case.h"

namespace ari2xls {
namespace {

constexpr unsigned kCodePage932 = 932;

}  // namespace

unsigned hostCodePage(std::string_view hostCodeset) {
  if (equalIgnoringAsciiCase(hostCodeset, "UTF-8", false) ||
      equalIgnoringAsciiCase(hostCodeset, "UTF8", false)) {
    return CP_UTF8;
  }
  return kCodePage932;
}

std::optional<std::wstring> widen(std::string_view bytes, unsigned codePage) {
  // Windows fails a length of zero, which would make empty text look invalid.
  if (bytes.empty()) return std::wstring();
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  int size = static_cast<int>(bytes.size());
  // Counts UTF-16 units without a terminator, as the size is explicit: bytes 0x83 0x41 in code
  // page 932 give 1.
  int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, text.data(),
                          length) != length) {
    return std::nullopt;
  }
  return text;
}

std::string narrow(std::wstring_view text, unsigned codePage) {
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return {};
  int size = static_cast<int>(text.size());
  // UTF-8 has every character, and takes no default character.
  const char* fallback = codePage == CP_UTF8 ? nullptr : "?";
  int length = WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, fallback, nullptr);
  if (length <= 0) return {};
  std::string bytes(static_cast<std::size_t>(length), '\0');
  length =
      WideCharToMultiByte(codePage, 0, text.data(), size, bytes.data(), length, fallback, nullptr);
  // A failed second call gives 0, which drops the zero-filled buffer instead of returning NULs.
  bytes.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return bytes;
}

}  // namespace ari2xls
