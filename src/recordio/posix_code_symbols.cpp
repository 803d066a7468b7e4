#include "recordio/code_symbols.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string_view>

namespace ari2xls {
namespace {

std::string_view baseName(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<CodeLocation> lookUpCodeAddress(void* address) {
  // A return address may lie just past the end of a routine that ends in a call that does not
  // return; one byte back is inside the call itself.
  Dl_info dl{};
  if (dladdr(static_cast<char*>(address) - 1, &dl) == 0) return std::nullopt;
  CodeLocation location;
  if (dl.dli_fname != nullptr && dl.dli_fname[0] != '\0') location.module = baseName(dl.dli_fname);
  location.offset = reinterpret_cast<std::uintptr_t>(address);
  // Relative to the module, the address fits the column and does not change from run to run.
  if (dl.dli_fbase != nullptr) location.offset -= reinterpret_cast<std::uintptr_t>(dl.dli_fbase);
  if (dl.dli_sname != nullptr) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(dl.dli_sname, nullptr, nullptr, &status);
    if (status == 0 && demangled != nullptr) {
      location.routine = demangled;
    } else {
      location.routine = dl.dli_sname;
    }
    std::free(demangled);
  }
  return location;
}

}  // namespace ari2xls
