/*
 * Keeps files as strings in a map and gives out numbered handles to them. open adds a slot
 * pointing at the file's string; the other handle calls find that slot through live, which aborts
 * when it is not open. Handles on one file share its bytes, but each has its own position.
 */
#include "fuzz_file_system.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ari2xls::fuzz {
namespace {

// After the drive ("d:"), a DOS name holds none of < > : " / | ? * and no control byte.
bool validName(std::string_view fullName) {
  std::string_view rest = fullName.substr(std::min<std::size_t>(2, fullName.size()));
  for (char ch : rest) {
    // Where char is signed, bytes from 0x80 up would otherwise be negative and be refused as
    // control bytes.
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || std::strchr("<>:\"/|?*", c) != nullptr) return false;
  }
  return true;
}

}  // namespace

std::string FuzzFileSystem::fullPathName(std::string_view name) {
  return std::string(name.substr(0, name.find('\0')));
}

OpenResult FuzzFileSystem::open(std::string_view fullName, OpenMode mode, OpenAccess) {
  OpenResult result;
  if (!validName(fullName)) {
    result.refusal = OpenRefusal::kInvalidName;
    return result;
  }
  auto it = files.find(std::string(fullName));
  if (it == files.end()) {
    if (mode == OpenMode::kExisting) {
      result.refusal = OpenRefusal::kNotFound;
      return result;
    }
    it = files.emplace(std::string(fullName), std::string()).first;
  }
  // Taken before the push, the size is the new slot's index: the first handle is 3, the next 4,
  // even after a close.
  result.handle = static_cast<int>(handles_.size()) + kFirstHandle;
  handles_.push_back(Handle{&it->second, 0, true});
  ++openCount;
  return result;
}

long FuzzFileSystem::read(int handle, char* buffer, std::size_t size) {
  Handle& h = live(handle);
  const std::string& bytes = *h.bytes;
  // The min yields 0 bytes instead of a wrapped subtraction when another handle has cut the file
  // below this position.
  std::size_t n = bytes.size() - std::min(bytes.size(), h.position);
  n = std::min(n, std::min(size, readChunk));
  std::memcpy(buffer, bytes.data() + h.position, n);
  h.position += n;
  return static_cast<long>(n);
}

uint32_t FuzzFileSystem::write(int handle, const char* data, std::size_t size) {
  Handle& h = live(handle);
  std::string& bytes = *h.bytes;
  // Bytes are overwritten in place and the file only grows: 10 bytes, position 8 and 5 new bytes
  // give 13.
  if (bytes.size() < h.position + size) bytes.resize(h.position + size);
  std::memcpy(bytes.data() + h.position, data, size);
  h.position += size;
  return 0;
}

uint32_t FuzzFileSystem::truncateAtPosition(int handle) {
  Handle& h = live(handle);
  h.bytes->resize(h.position);
  return 0;
}

uint32_t FuzzFileSystem::close(int handle) {
  live(handle).open = false;
  --openCount;
  return 0;
}

// The reference points into handles_, so it is good only until the next open, which may move the
// slots.
FuzzFileSystem::Handle& FuzzFileSystem::live(int handle) {
  std::size_t index = static_cast<std::size_t>(handle - kFirstHandle);
  if (handle < kFirstHandle || index >= handles_.size() || !handles_[index].open) {
    std::fprintf(stderr, "fuzz file system: handle %d is not open\n", handle);
    std::abort();
  }
  return handles_[index];
}

}  // namespace ari2xls::fuzz
