#ifndef ARI2XLS_WORKBOOK_ZIP_ARCHIVE_H_
#define ARI2XLS_WORKBOOK_ZIP_ARCHIVE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ari2xls {

/// How a file's bytes stand in a ZIP archive.
enum class ZipMethod : uint16_t {
  kStored = 0,
  kDeflated = 8,
};

/// A ZIP archive built in memory: each file's local header with its sizes known, the file's
/// bytes, then the central directory and its end record. No ZIP64 and no data descriptors: every
/// size, offset and count is checked to fit the classic form, and a file that would not fit is
/// refused. Every file carries the same time (1980-01-01 00:00), so that the same files always
/// give the same bytes. The buffers are kept from one archive to the next.
class ZipArchive {
 public:
  /// An archive of at most `maxBytes` bytes (at most kMaxBytes, the classic form's limit).
  explicit ZipArchive(uint64_t maxBytes = kMaxBytes);

  /// Starts a new archive: the last one's bytes are dropped, their memory kept.
  void clear();
  /// Adds the file `name` whose bytes stand in the archive as `stored` (by `method`) and are
  /// `size` bytes long with the CRC-32 `crc`: true, or false with why in `reason`, the archive
  /// then as it was.
  bool add(std::string_view name, ZipMethod method, uint32_t crc, uint64_t size,
           std::string_view stored, std::string& reason);
  /// Ends the archive with its central directory: true, or false with why in `reason`.
  bool finish(std::string& reason);
  /// The archive's bytes, whole once finish() has succeeded.
  std::string_view bytes() const { return std::string_view(bytes_.data(), size_); }

  /// The most files the archive can hold.
  static constexpr std::size_t kMaxFiles = 0xffff;
  /// The most bytes of a size or an offset, and so of the archive.
  static constexpr uint64_t kMaxBytes = 0xffffffff;

 private:
  /// What the central directory tells of one file.
  struct Entry {
    std::size_t nameOffset;  ///< in names_
    std::size_t nameSize;
    ZipMethod method;
    uint32_t crc;
    uint32_t storedSize;
    uint32_t size;
    uint32_t offset;  ///< where its local header starts
  };

  /// Where `count` more bytes of the archive go, the storage grown where it has not the room.
  char* room(std::size_t count);

  uint64_t maxBytes_;
  std::string bytes_;     ///< the archive's bytes and room beyond them
  std::size_t size_ = 0;  ///< how many of bytes_ the archive holds
  std::vector<Entry> entries_;
  std::string names_;  ///< the names of all files, one after the other
};

}  // namespace ari2xls

#endif  // ARI2XLS_WORKBOOK_ZIP_ARCHIVE_H_
