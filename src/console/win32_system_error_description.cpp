#include <windows.h>

#include <climits>
#include <string>

#include "console/system_error_description.h"

namespace ari2xls {

std::string systemErrorDescription(uint32_t code) {
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return {};
  std::wstring description(text, length);
  LocalFree(text);
  // The system's texts are sentences ending in a full stop and a line end; the description is
  // shown as a phrase within a line of its own.
  while (!description.empty() && (description.back() == L'\r' || description.back() == L'\n' ||
                                  description.back() == L' ')) {
    description.pop_back();
  }
  if (!description.empty() && (description.back() == L'.' || description.back() == L'\x3002')) {
    description.pop_back();
  }
  if (description.empty() || description.size() > INT_MAX) return {};
  // In the program's own code page 932, each character it lacks as '?'.
  constexpr UINT kCodePage932 = 932;
  int size = static_cast<int>(description.size());
  int bytes =
      WideCharToMultiByte(kCodePage932, 0, description.data(), size, nullptr, 0, "?", nullptr);
  if (bytes <= 0) return {};
  std::string converted(static_cast<std::size_t>(bytes), '\0');
  bytes = WideCharToMultiByte(kCodePage932, 0, description.data(), size, converted.data(), bytes,
                              "?", nullptr);
  converted.resize(bytes > 0 ? static_cast<std::size_t>(bytes) : 0);
  return converted;
}

}  // namespace ari2xls
