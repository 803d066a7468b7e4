#include "workbook/zip_archive.h"

#include <algorithm>
#include <cstring>

namespace ari2xls {
namespace {

// The records of the classic ZIP form, little-endian throughout:
//   local file header (30 bytes and the name): signature, version needed, flags, method, time,
//     date, CRC-32, stored size, size, name length, extra length (0);
//   the file's bytes as stored;
//   central directory header (46 bytes and the name) for each file: signature, version made by,
//     version needed, flags, method, time, date, CRC-32, stored size, size, name length, extra,
//     comment, disk number, internal and external attributes (all 0), local header offset;
//   end of central directory (22 bytes): signature, disk numbers (0), the count of files on
//     this disk and in all, the central directory's size and offset, comment length (0).
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndSize = 22;
/// Made by: version 2.0 of the format, on a host whose attributes are those of MS-DOS (none set).
constexpr uint16_t kVersionMadeBy = 20;
/// 00:00:00 and 1980-01-01, the earliest the form can say: (1980 - 1980) << 9 | 1 << 5 | 1.
constexpr uint16_t kDosTime = 0;
constexpr uint16_t kDosDate = 0x0021;
/// The largest name a 16-bit length holds.
constexpr std::size_t kMaxNameSize = 0xffff;

/// Writes `value` at `at`, little-endian.
void put16(char* at, uint16_t value) {
  at[0] = static_cast<char>(value & 0xff);
  at[1] = static_cast<char>(value >> 8);
}

void put32(char* at, uint32_t value) {
  at[0] = static_cast<char>(value & 0xff);
  at[1] = static_cast<char>((value >> 8) & 0xff);
  at[2] = static_cast<char>((value >> 16) & 0xff);
  at[3] = static_cast<char>(value >> 24);
}

/// The version of the format a file needs to be extracted: 2.0 for deflate, 1.0 for stored.
uint16_t versionNeeded(ZipMethod method) { return method == ZipMethod::kDeflated ? 20 : 10; }

}  // namespace

ZipArchive::ZipArchive(uint64_t maxBytes) : maxBytes_(std::min(maxBytes, kMaxBytes)) {}

void ZipArchive::clear() {
  size_ = 0;
  entries_.clear();
  names_.clear();
}

char* ZipArchive::room(std::size_t count) {
  if (bytes_.size() - size_ < count) bytes_.resize(2 * (size_ + count));
  return bytes_.data() + size_;
}

bool ZipArchive::add(std::string_view name, ZipMethod method, uint32_t crc, uint64_t size,
                     std::string_view stored, std::string& reason) {
  if (entries_.size() >= kMaxFiles) {
    reason = "too many parts for a ZIP archive";
    return false;
  }
  if (name.size() > kMaxNameSize) {
    reason = "a part's name is too long for a ZIP archive";
    return false;
  }
  if (size > kMaxBytes) {
    reason = "a part is too large for a ZIP archive";
    return false;
  }
  if (size_ + kLocalHeaderSize + name.size() + stored.size() > maxBytes_) {
    reason = "the workbook is too large for a ZIP archive";
    return false;
  }
  char* header = room(kLocalHeaderSize + name.size() + stored.size());
  put32(header, kLocalHeaderSignature);
  put16(header + 4, versionNeeded(method));
  put16(header + 6, 0);
  put16(header + 8, static_cast<uint16_t>(method));
  put16(header + 10, kDosTime);
  put16(header + 12, kDosDate);
  put32(header + 14, crc);
  put32(header + 18, static_cast<uint32_t>(stored.size()));
  put32(header + 22, static_cast<uint32_t>(size));
  put16(header + 26, static_cast<uint16_t>(name.size()));
  put16(header + 28, 0);
  std::memcpy(header + kLocalHeaderSize, name.data(), name.size());
  std::memcpy(header + kLocalHeaderSize + name.size(), stored.data(), stored.size());
  entries_.push_back({names_.size(), name.size(), method, crc, static_cast<uint32_t>(stored.size()),
                      static_cast<uint32_t>(size), static_cast<uint32_t>(size_)});
  names_.append(name);
  size_ += kLocalHeaderSize + name.size() + stored.size();
  return true;
}

bool ZipArchive::finish(std::string& reason) {
  const uint64_t directoryOffset = size_;
  const uint64_t directorySize = entries_.size() * kCentralHeaderSize + names_.size();
  if (directoryOffset + directorySize + kEndSize > maxBytes_) {
    reason = "the workbook is too large for a ZIP archive";
    return false;
  }
  char* at = room(directorySize + kEndSize);
  for (const Entry& entry : entries_) {
    put32(at, kCentralHeaderSignature);
    put16(at + 4, kVersionMadeBy);
    put16(at + 6, versionNeeded(entry.method));
    put16(at + 8, 0);
    put16(at + 10, static_cast<uint16_t>(entry.method));
    put16(at + 12, kDosTime);
    put16(at + 14, kDosDate);
    put32(at + 16, entry.crc);
    put32(at + 20, entry.storedSize);
    put32(at + 24, entry.size);
    put16(at + 28, static_cast<uint16_t>(entry.nameSize));
    put16(at + 30, 0);  // extra field
    put16(at + 32, 0);  // comment
    put16(at + 34, 0);  // disk number
    put16(at + 36, 0);  // internal attributes
    put32(at + 38, 0);  // external attributes
    put32(at + 42, entry.offset);
    std::memcpy(at + kCentralHeaderSize, names_.data() + entry.nameOffset, entry.nameSize);
    at += kCentralHeaderSize + entry.nameSize;
  }
  put32(at, kEndSignature);
  put16(at + 4, 0);
  put16(at + 6, 0);
  put16(at + 8, static_cast<uint16_t>(entries_.size()));
  put16(at + 10, static_cast<uint16_t>(entries_.size()));
  put32(at + 12, static_cast<uint32_t>(directorySize));
  put32(at + 16, static_cast<uint32_t>(directoryOffset));
  put16(at + 20, 0);
  size_ += directorySize + kEndSize;
  return true;
}

}  // namespace ari2xls
