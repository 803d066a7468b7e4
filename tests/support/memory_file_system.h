#ifndef ARI2XLS_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_
#define ARI2XLS_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "hostfs/host_file_system.h"

namespace ari2xls::testing {

/// Files held in memory under their DOS full names, for tests of the record layer and above.
/// `readOnly` marks write-protected files; `readChunk` limits each read to exercise the window.
class MemoryFileSystem : public HostFileSystem {
 public:
  struct File {
    std::string bytes;
    bool readOnly = false;
  };

  std::string fullPathName(std::string_view name) override {
    return std::string(name.substr(0, name.find('\0')));
  }
  void startDataSet(const DataSetPlace& /*place*/) override { events.push_back(kDataSetStart); }
  OpenResult open(std::string_view fullName, OpenMode mode, OpenAccess access) override {
    events.emplace_back(fullName);
    OpenResult result;
    auto it = files.find(std::string(fullName));
    if (it == files.end()) {
      if (mode == OpenMode::kExisting) {
        result.refusal = OpenRefusal::kNotFound;
        return result;
      }
      it = files.emplace(std::string(fullName), File{}).first;
    }
    if (it->second.readOnly && access == OpenAccess::kReadWrite) {
      result.refusal = OpenRefusal::kAccessDenied;
      return result;
    }
    int handle = nextHandle_++;
    handles_[handle] = Handle{it->first, 0};
    result.handle = handle;
    ++openCount;
    return result;
  }
  long read(int handle, char* buffer, std::size_t size) override {
    Handle& h = handles_.at(handle);
    const std::string& bytes = files.at(h.name).bytes;
    std::size_t n = std::min({size, bytes.size() - std::min(bytes.size(), h.position), readChunk});
    std::memcpy(buffer, bytes.data() + h.position, n);
    h.position += n;
    return static_cast<long>(n);
  }
  uint32_t write(int handle, const char* data, std::size_t size) override {
    if (failWrites != 0) return failWrites;
    writes.emplace_back(data, size);
    Handle& h = handles_.at(handle);
    std::string& bytes = files.at(h.name).bytes;
    // As under a file-size limit: the bytes below it are written, then the write fails.
    std::size_t taken = std::min(size, sizeLimit - std::min(sizeLimit, h.position));
    if (bytes.size() < h.position + taken) bytes.resize(h.position + taken);
    std::memcpy(bytes.data() + h.position, data, taken);
    h.position += taken;
    return taken < size ? EFBIG : 0;
  }
  uint32_t truncateAtPosition(int handle) override {
    Handle& h = handles_.at(handle);
    files.at(h.name).bytes.resize(h.position);
    return 0;
  }
  uint32_t close(int handle) override {
    handles_.erase(handle);
    --openCount;
    return 0;
  }

  /// What `events` holds for a call of startDataSet().
  static constexpr const char* kDataSetStart = "<data set>";

  std::map<std::string, File> files;
  /// The names of the opens (each try) and the starts of data sets, in the order of the calls.
  std::vector<std::string> events;
  std::size_t readChunk = static_cast<std::size_t>(-1);
  uint32_t failWrites = 0;
  /// The bytes of each write, in order.
  std::vector<std::string> writes;
  /// No file grows beyond this many bytes.
  std::size_t sizeLimit = static_cast<std::size_t>(-1);
  int openCount = 0;

 private:
  struct Handle {
    std::string name;
    std::size_t position;
  };
  std::map<int, Handle> handles_;
  int nextHandle_ = 3;
};

}  // namespace ari2xls::testing

#endif  // ARI2XLS_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_
