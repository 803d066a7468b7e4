#ifndef ARI2XLS_DRIVER_CONVERSION_CONTEXT_H_
#define ARI2XLS_DRIVER_CONVERSION_CONTEXT_H_

#include <string_view>

#include "charset/charset_converter.h"
#include "driver/data_set_conversion.h"
#include "recordio/unit_table.h"

namespace ari2xls {

class FileFacts;
class HostConsole;
class HostFileSystem;

/// Everything one data set in flight uses that is not shared: the units, the data set's state
/// and the charset conversion of its texts, over a file-system instance of its own (its open
/// files, the current data set's place and inputs). Two contexts run at once on two threads
/// without touching each other; what they share (the drives, the folder index, the workbook
/// saver) locks itself. The dialogue and a batch use one context each.
class ConversionContext {
 public:
  /// A context over `files` (whose FileFacts side is `facts`, usually the same object) and
  /// `console`, converting texts for the host character set `hostCodeset`. The file system and
  /// the console serve this context alone and outlive it.
  ConversionContext(HostFileSystem& files, FileFacts& facts, HostConsole& console,
                    std::string_view hostCodeset)
      : files_(files), facts_(facts), units_(files, console), charset_(hostCodeset) {}
  ConversionContext(const ConversionContext&) = delete;
  ConversionContext& operator=(const ConversionContext&) = delete;

  HostFileSystem& files() { return files_; }
  FileFacts& facts() { return facts_; }
  UnitTable& units() { return units_; }
  DriverState& state() { return state_; }
  CharsetConverter& charset() { return charset_; }

 private:
  HostFileSystem& files_;
  FileFacts& facts_;
  UnitTable units_;
  DriverState state_;
  CharsetConverter charset_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_DRIVER_CONVERSION_CONTEXT_H_
