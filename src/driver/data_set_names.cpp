#include "driver/data_set_names.h"

#include "recordio/checked_table.h"

namespace ari2xls {

void buildDataSetNames(const BaseNameField& baseName, DataSetNames& names) {
  names.searchText.assign({kDataDirectory, baseName.view()});
  std::string_view search = names.searchText.view();
  // Only the byte 0x20 is a blank here: NUL, TAB and Shift_JIS bytes belong to the stem. The
  // six blanks after the field guarantee a blank at position 25 at the latest.
  int p = 1;
  for (; p <= static_cast<int>(search.size()); ++p) {
    checkIndex(p, 1, static_cast<int>(search.size()));
    // A one-byte text equals a blank exactly when it is the blank.
    if (search[static_cast<std::size_t>(p - 1)] == ' ') break;
  }
  std::string_view stem = search.substr(0, static_cast<std::size_t>(p - 1));
  names.companionFileName.assign({stem, ".se"});
  names.rawChannelFileName.assign({stem, ".ari"});
  names.tableFileName.assign({stem, "ari.xls"});
}

}  // namespace ari2xls
