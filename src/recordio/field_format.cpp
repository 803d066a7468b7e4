#include "recordio/field_format.h"

#include <cstdlib>

namespace ari2xls {

// Placeholder until the layouts are built.
const FieldFormat BlockNumberLayout{};
const FieldFormat TableRowLayout{};
const FieldFormat CompanionLayout{};
void writeFieldRecord(UnitTable&, int, const FieldFormat&, std::span<const int16_t>) {
  std::abort();
}
void readFieldRecord(UnitTable&, int, const FieldFormat&, std::span<int16_t* const>) {
  std::abort();
}

}  // namespace ari2xls
