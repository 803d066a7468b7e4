#ifndef ARI2XLS_RECORDIO_CODE_SYMBOLS_H_
#define ARI2XLS_RECORDIO_CODE_SYMBOLS_H_

#include <cstdint>
#include <optional>
#include <string>

namespace ari2xls {

/// What the loaded modules say about one code address.
struct CodeLocation {
  /// The base name of the module (executable or shared library) holding the address; empty
  /// where the module has no name.
  std::string module;
  /// The address relative to the start of its module, or the address itself where the start is
  /// not known.
  std::uintptr_t offset = 0;
  /// The routine's name as its source spells it (demangled where it can be); nullopt where the
  /// module does not export it.
  std::optional<std::string> routine;
};

/// Looks up the code address `address` (a return address of a call frame) in the loaded
/// modules; nullopt when no module holds it.
std::optional<CodeLocation> lookUpCodeAddress(void* address);

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_CODE_SYMBOLS_H_
