#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "cli/program_arguments.h"

namespace ari2xls {
namespace {

/// The program's code page.
constexpr UINT kCodePage = 932;

/// `wide` in code page 932, with 1A for each character that has no spelling there.
std::string codePage932Of(const wchar_t* wide) {
  static const char kStandIn[] = "\x1A";
  const int length =
      WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide, -1, nullptr, 0, kStandIn, nullptr);
  if (length <= 1) return std::string();
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide, -1, text.data(), length, kStandIn,
                      nullptr);
  text.pop_back();  // the terminating zero
  return text;
}

}  // namespace

std::vector<std::string> programArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // Without the wide command line (no memory at the start), the C runtime's own arguments.
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(codePage932Of(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace ari2xls
