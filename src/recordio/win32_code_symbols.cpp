#include "recordio/code_symbols.h"

#define WIN32_LEAN_AND_MEAN
#include <cxxabi.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

namespace ari2xls {
namespace {

// The routines of the executable, from the COFF symbol table that its file carries (the linker
// keeps it unless the file was stripped). A routine with external linkage is named, as the
// symbols a Linux executable exports are; one with internal linkage only ends the routine
// before it, so that an address inside it is not taken for its neighbour's.
class ExecutableRoutines {
 public:
  /// The table of the running executable, read once.
  static const ExecutableRoutines& get() {
    static std::once_flag once;
    static ExecutableRoutines* routines = nullptr;
    std::call_once(once, [] { routines = new ExecutableRoutines(); });
    return *routines;
  }

  /// The name of the routine that holds the address `rva` (relative to the image's start), as
  /// the symbol table spells it; empty where no named routine holds it.
  std::string_view routineAt(std::uintptr_t rva) const {
    auto after = std::upper_bound(routines_.begin(), routines_.end(), rva,
                                  [](std::uintptr_t a, const Routine& r) { return a < r.rva; });
    if (after == routines_.begin()) return {};
    const Routine& routine = *(after - 1);
    if (!routine.named || rva >= routine.sectionEnd) return {};
    return std::string_view(names_).substr(routine.name, routine.nameLength);
  }

 private:
  struct Routine {
    std::uintptr_t rva;
    std::uintptr_t sectionEnd;
    std::size_t name;
    std::size_t nameLength;
    bool named;
  };

  ExecutableRoutines() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    read(file);
    CloseHandle(file);
    std::sort(routines_.begin(), routines_.end(),
              [](const Routine& a, const Routine& b) { return a.rva < b.rva; });
  }

  // `size` bytes at `offset` of `file` into `out`; false where the file has not as many.
  static bool readAt(HANDLE file, std::uint64_t offset, void* out, std::size_t size) {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (SetFilePointerEx(file, position, nullptr, FILE_BEGIN) == 0) return false;
    char* to = static_cast<char*>(out);
    while (size > 0) {
      DWORD got = 0;
      DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 24));
      if (ReadFile(file, to, ask, &got, nullptr) == 0 || got == 0) return false;
      to += got;
      size -= got;
    }
    return true;
  }

  void read(HANDLE file) {
    IMAGE_DOS_HEADER dos{};
    if (!readAt(file, 0, &dos, sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return;
    DWORD signature = 0;
    IMAGE_FILE_HEADER header{};
    const std::uint64_t headerAt = static_cast<std::uint64_t>(dos.e_lfanew);
    if (!readAt(file, headerAt, &signature, sizeof signature) || signature != IMAGE_NT_SIGNATURE ||
        !readAt(file, headerAt + sizeof signature, &header, sizeof header)) {
      return;
    }
    if (header.PointerToSymbolTable == 0 || header.NumberOfSymbols == 0) return;
    // The symbol table and the string table right behind it; a table larger than any
    // executable's is a damaged file, not read.
    const std::uint64_t symbolsSize = std::uint64_t{header.NumberOfSymbols} * IMAGE_SIZEOF_SYMBOL;
    if (symbolsSize > (std::uint64_t{1} << 30)) return;
    std::vector<IMAGE_SECTION_HEADER> sections(header.NumberOfSections);
    const std::uint64_t sectionsAt =
        headerAt + sizeof signature + sizeof header + header.SizeOfOptionalHeader;
    if (!sections.empty() && !readAt(file, sectionsAt, sections.data(),
                                     sections.size() * sizeof(IMAGE_SECTION_HEADER))) {
      return;
    }
    std::string symbols(static_cast<std::size_t>(symbolsSize), '\0');
    if (!readAt(file, header.PointerToSymbolTable, symbols.data(), symbols.size())) return;
    std::uint32_t stringsSize = 0;
    std::string strings;
    if (readAt(file, header.PointerToSymbolTable + symbolsSize, &stringsSize, sizeof stringsSize) &&
        stringsSize > 4 && stringsSize < (1u << 30)) {
      strings.resize(stringsSize);
      if (!readAt(file, header.PointerToSymbolTable + symbolsSize, strings.data(), stringsSize))
        strings.clear();
    }
    for (std::size_t i = 0; i < header.NumberOfSymbols; ++i) {
      IMAGE_SYMBOL symbol;
      std::memcpy(&symbol, symbols.data() + i * IMAGE_SIZEOF_SYMBOL, IMAGE_SIZEOF_SYMBOL);
      const std::size_t auxiliary = symbol.NumberOfAuxSymbols;
      take(symbol, sections, strings);
      i += auxiliary;
    }
  }

  // Keeps `symbol` where it is a routine in a code section.
  void take(const IMAGE_SYMBOL& symbol, const std::vector<IMAGE_SECTION_HEADER>& sections,
            const std::string& strings) {
    const bool external = symbol.StorageClass == IMAGE_SYM_CLASS_EXTERNAL;
    if (!external && symbol.StorageClass != IMAGE_SYM_CLASS_STATIC) return;
    if (ISFCN(symbol.Type) == 0) return;
    if (symbol.SectionNumber <= 0 ||
        static_cast<std::size_t>(symbol.SectionNumber) > sections.size()) {
      return;
    }
    const IMAGE_SECTION_HEADER& section = sections[symbol.SectionNumber - 1];
    if ((section.Characteristics & IMAGE_SCN_MEM_EXECUTE) == 0) return;
    std::string_view name;
    if (symbol.N.Name.Short != 0) {
      name = std::string_view(reinterpret_cast<const char*>(symbol.N.ShortName),
                              sizeof symbol.N.ShortName);
      name = name.substr(0, name.find('\0'));
    } else if (symbol.N.Name.Long < strings.size()) {
      name = std::string_view(strings).substr(symbol.N.Name.Long);
      name = name.substr(0, name.find('\0'));
    }
    Routine routine;
    routine.rva = std::uintptr_t{section.VirtualAddress} + symbol.Value;
    routine.sectionEnd = std::uintptr_t{section.VirtualAddress} + section.Misc.VirtualSize;
    routine.name = names_.size();
    routine.nameLength = name.size();
    routine.named = external && !name.empty();
    if (routine.named) names_.append(name);
    routines_.push_back(routine);
  }

  std::vector<Routine> routines_;
  std::string names_;
};

// The base name of the module `module`, in code page 932; an executable's without its ".exe",
// as a Linux executable's name has none.
std::string moduleName(HMODULE module) {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  std::wstring_view name(path, length);
  std::size_t separator = name.find_last_of(L"\\/");
  if (separator != std::wstring_view::npos) name.remove_prefix(separator + 1);
  if (name.size() > 4 && _wcsicmp(std::wstring(name.substr(name.size() - 4)).c_str(), L".exe") == 0)
    name.remove_suffix(4);
  if (name.empty()) return {};
  const int size = static_cast<int>(name.size());
  int bytes = WideCharToMultiByte(932, 0, name.data(), size, nullptr, 0, "?", nullptr);
  if (bytes <= 0) return {};
  std::string converted(static_cast<std::size_t>(bytes), '\0');
  bytes = WideCharToMultiByte(932, 0, name.data(), size, converted.data(), bytes, "?", nullptr);
  converted.resize(bytes > 0 ? static_cast<std::size_t>(bytes) : 0);
  return converted;
}

}  // namespace

std::optional<CodeLocation> lookUpCodeAddress(void* address) {
  // A return address may lie just past the end of a routine that ends in a call that does not
  // return; one byte back is inside the call itself.
  const char* inside = static_cast<char*>(address) - 1;
  HMODULE module = nullptr;
  if (GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(inside), &module) == 0) {
    return std::nullopt;
  }
  CodeLocation location;
  location.module = moduleName(module);
  // Relative to the module, the address fits the column and does not change from run to run.
  const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(module);
  location.offset = reinterpret_cast<std::uintptr_t>(address) - base;
  // Only the executable's own symbols are read; a system library's routines stay unnamed.
  if (module != GetModuleHandleW(nullptr)) return location;
  std::string_view symbol =
      ExecutableRoutines::get().routineAt(reinterpret_cast<std::uintptr_t>(inside) - base);
  if (symbol.empty()) return location;
  std::string name(symbol);
  int status = 0;
  char* demangled = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
  location.routine = status == 0 && demangled != nullptr ? std::string(demangled) : name;
  std::free(demangled);
  return location;
}

}  // namespace ari2xls
