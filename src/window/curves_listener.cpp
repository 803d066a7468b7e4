#include "window/curves_listener.h"

namespace ari2xls {

void CurvesListener::tableFileWritten(const WrittenTable& table) {
  // The table is written whatever the next listener makes of it: its curves are shown first, so
  // that a workbook that cannot be written leaves them shown.
  show_(curvesOf(table));
  if (next_ != nullptr) next_->tableFileWritten(table);
}

std::string CurvesListener::fileBeside(const DataSetNames& names) const {
  return next_ != nullptr ? next_->fileBeside(names) : std::string();
}

}  // namespace ari2xls
