#ifndef ARI2XLS_DRIVER_DATA_SET_NAMES_H_
#define ARI2XLS_DRIVER_DATA_SET_NAMES_H_

#include "recordio/fixed_text.h"

namespace ari2xls {

/// The typed base name as the driver holds it.
using BaseNameField = FixedText<12>;

/// The search text and the full names of a data set's three files, blank-padded.
struct DataSetNames {
  FixedText<30> searchText;
  FixedText<32> companionFileName;
  FixedText<33> rawChannelFileName;
  FixedText<33> tableFileName;
};

/// The data directory every data set lives in.
inline constexpr std::string_view kDataDirectory = "d:\\data\\map\\";

/// Sets all four texts of `names` from the base name field: the stem is the directory and the
/// field up to its first blank, followed by ".se", ".ari" and "ari.xls".
void buildDataSetNames(const BaseNameField& baseName, DataSetNames& names);

}  // namespace ari2xls

#endif  // ARI2XLS_DRIVER_DATA_SET_NAMES_H_
