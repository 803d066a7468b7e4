#ifndef ARI2XLS_BENCH_IN_MEMORY_FILE_SYSTEM_H_
#define ARI2XLS_BENCH_IN_MEMORY_FILE_SYSTEM_H_

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hostfs/host_file_system.h"

namespace ari2xls::bench {

/// A file system of a few files held in memory under their DOS full names. Lookups are linear
/// and a rewritten file keeps its storage, so that a measured loop spends next to nothing here
/// and allocates nothing once every file exists.
class InMemoryFileSystem : public HostFileSystem {
 public:
  /// Puts a file with these bytes in place, replacing one of the same name.
  void addFile(std::string_view name, std::string bytes) {
    if (File* file = find(name)) {
      file->bytes = std::move(bytes);
      return;
    }
    files_.push_back(File{std::string(name), std::move(bytes)});
  }
  /// The bytes of a file, empty when there is none.
  std::string_view bytesOf(std::string_view name) {
    File* file = find(name);
    return file != nullptr ? std::string_view(file->bytes) : std::string_view();
  }

  std::string fullPathName(std::string_view name) override {
    return std::string(name.substr(0, name.find('\0')));
  }
  /// Every data set lies in the same memory: nothing to change.
  void startDataSet(const DataSetPlace& /*place*/) override {}
  OpenResult open(std::string_view fullName, OpenMode mode, OpenAccess) override {
    OpenResult result;
    File* file = find(fullName);
    if (file == nullptr) {
      if (mode == OpenMode::kExisting) {
        result.refusal = OpenRefusal::kNotFound;
        return result;
      }
      files_.push_back(File{std::string(fullName), std::string()});
      file = &files_.back();
    }
    auto slot = std::find(handles_.begin(), handles_.end(), Handle{});
    if (slot == handles_.end()) slot = handles_.insert(handles_.end(), Handle{});
    *slot = Handle{static_cast<int>(file - files_.data()) + 1, 0};
    result.handle = static_cast<int>(slot - handles_.begin());
    return result;
  }
  long read(int handle, char* buffer, std::size_t size) override {
    Handle& h = handles_[static_cast<std::size_t>(handle)];
    const std::string& bytes = fileOf(h).bytes;
    std::size_t n = std::min(size, bytes.size() - std::min(bytes.size(), h.position));
    std::memcpy(buffer, bytes.data() + h.position, n);
    h.position += n;
    return static_cast<long>(n);
  }
  uint32_t write(int handle, const char* data, std::size_t size) override {
    Handle& h = handles_[static_cast<std::size_t>(handle)];
    std::string& bytes = fileOf(h).bytes;
    if (bytes.size() < h.position + size) bytes.resize(h.position + size);
    std::memcpy(bytes.data() + h.position, data, size);
    h.position += size;
    return 0;
  }
  uint32_t truncateAtPosition(int handle) override {
    Handle& h = handles_[static_cast<std::size_t>(handle)];
    fileOf(h).bytes.resize(h.position);
    return 0;
  }
  uint32_t close(int handle) override {
    handles_[static_cast<std::size_t>(handle)] = Handle{};
    return 0;
  }

 private:
  /// One file: its full name and its bytes.
  struct File {
    std::string name;
    std::string bytes;
  };
  /// An open file: the index of the file plus one (0 for a free slot) and the position.
  struct Handle {
    int file = 0;
    std::size_t position = 0;
    bool operator==(const Handle&) const = default;
  };

  /// The file of that name, or nullptr.
  File* find(std::string_view name) {
    for (File& file : files_) {
      if (file.name == name) return &file;
    }
    return nullptr;
  }
  /// The file an open handle refers to.
  File& fileOf(const Handle& h) { return files_[static_cast<std::size_t>(h.file - 1)]; }

  std::vector<File> files_;
  std::vector<Handle> handles_;
};

}  // namespace ari2xls::bench

#endif  // ARI2XLS_BENCH_IN_MEMORY_FILE_SYSTEM_H_
