#include "datafiles/companion_file.h"

#include <cstdint>

#include "recordio/field_format.h"
#include "recordio/unit_table.h"

namespace ari2xls {

void readCompanionFile(UnitTable& units, std::string_view name, HeaderWords& header,
                       OpenStatus status) {
  // With status unknown a missing file is created empty here; the read below then finds no
  // record.
  units.openUnit(kCompanionUnit, name, status);
  int16_t* const items[] = {&header.h1, &header.h5, &header.h2, &header.h3};
  readFieldRecord(units, kCompanionUnit, CompanionLayout, items);
  units.closeUnit(kCompanionUnit);
}

}  // namespace ari2xls
