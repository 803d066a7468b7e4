#ifndef ARI2XLS_FUZZ_FUZZ_FILE_SYSTEM_H_
#define ARI2XLS_FUZZ_FUZZ_FILE_SYSTEM_H_

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "hostfs/host_file_system.h"

namespace ari2xls::fuzz {

/// Files held in memory under their DOS full names. Each read hands out at most `readChunk`
/// bytes, so that the record window of a unit is refilled at places the input chooses. Names
/// holding a byte that DOS names may not hold are refused as invalid, as the host adapter does.
/// A unit that uses a handle it does not hold aborts the run.
class FuzzFileSystem : public HostFileSystem {
 public:
  /// No limit on the bytes of one read.
  static constexpr std::size_t kWholeFile = static_cast<std::size_t>(-1);

  std::string fullPathName(std::string_view name) override;
  /// Every data set lies in the same memory: nothing to change.
  void startDataSet(const DataSetPlace& /*place*/) override {}
  OpenResult open(std::string_view fullName, OpenMode mode, OpenAccess access) override;
  long read(int handle, char* buffer, std::size_t size) override;
  uint32_t write(int handle, const char* data, std::size_t size) override;
  uint32_t truncateAtPosition(int handle) override;
  uint32_t close(int handle) override;

  /// File contents by DOS full name.
  std::map<std::string, std::string> files;
  /// The most bytes one read hands out.
  std::size_t readChunk = kWholeFile;
  /// Handles open at the moment.
  int openCount = 0;

 private:
  // One opened handle: the number is its index plus kFirstHandle, never given out again.
  struct Handle {
    std::string* bytes;  // the map's nodes stay where they are
    std::size_t position;
    bool open;
  };

  static constexpr int kFirstHandle = 3;

  // The open handle `handle`; aborts for any other number.
  Handle& live(int handle);

  std::vector<Handle> handles_;
};

}  // namespace ari2xls::fuzz

#endif  // ARI2XLS_FUZZ_FUZZ_FILE_SYSTEM_H_
