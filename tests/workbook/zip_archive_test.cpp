#include "workbook/zip_archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ari2xls {
namespace {

/// A file as the archive's central directory and local header tell of it, with its bytes
/// extracted.
struct ExtractedFile {
  std::string name;
  uint16_t method = 0;
  std::string bytes;
};

uint16_t read16(std::string_view at, std::size_t offset) {
  return static_cast<uint16_t>(static_cast<unsigned char>(at[offset]) |
                               static_cast<unsigned char>(at[offset + 1]) << 8);
}

uint32_t read32(std::string_view at, std::size_t offset) {
  return read16(at, offset) | static_cast<uint32_t>(read16(at, offset + 2)) << 16;
}

/// The raw deflate stream `stored` inflated, or nothing when it is not one of `size` bytes.
std::optional<std::string> inflated(std::string_view stored, uint32_t size) {
  std::string out(size, '\0');
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.data()));
  z.avail_in = static_cast<uInt>(stored.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = size;
  // One byte of room more than the size: a stream that holds more shows.
  char extra;
  int status = inflate(&z, Z_FINISH);
  if (status == Z_BUF_ERROR && z.avail_out == 0) {
    z.next_out = reinterpret_cast<Bytef*>(&extra);
    z.avail_out = 1;
    status = inflate(&z, Z_FINISH);
  }
  bool whole = status == Z_STREAM_END && z.total_out == size && z.avail_in == 0;
  inflateEnd(&z);
  return whole ? std::optional(out) : std::nullopt;
}

/// Reads `archive` as an extracting program would, from its end record through the central
/// directory to each local header, and checks on the way that every record agrees with the
/// others: the files, or an empty list and a failure of the test.
std::vector<ExtractedFile> extract(std::string_view archive) {
  std::vector<ExtractedFile> files;
  if (archive.size() < 22) {
    ADD_FAILURE() << "no end record";
    return files;
  }
  const std::size_t end = archive.size() - 22;
  EXPECT_EQ(read32(archive, end), 0x06054b50u) << "the end record is the archive's last 22 bytes";
  const uint16_t count = read16(archive, end + 10);
  EXPECT_EQ(read16(archive, end + 8), count);
  const uint32_t directorySize = read32(archive, end + 12);
  const uint32_t directoryOffset = read32(archive, end + 16);
  EXPECT_EQ(directoryOffset + directorySize, end) << "the directory ends where the end starts";
  std::size_t at = directoryOffset;
  std::size_t nextLocal = 0;
  for (uint16_t i = 0; i < count; ++i) {
    EXPECT_EQ(read32(archive, at), 0x02014b50u) << "central header " << i;
    ExtractedFile file;
    file.method = read16(archive, at + 10);
    EXPECT_EQ(read16(archive, at + 8), 0) << "no flags, so no data descriptor";
    EXPECT_EQ(read16(archive, at + 12), 0) << "time";
    EXPECT_EQ(read16(archive, at + 14), 0x21) << "date: 1980-01-01";
    const uint32_t crc = read32(archive, at + 16);
    const uint32_t storedSize = read32(archive, at + 20);
    const uint32_t size = read32(archive, at + 24);
    const uint16_t nameSize = read16(archive, at + 28);
    EXPECT_EQ(read16(archive, at + 30) + read16(archive, at + 32), 0) << "no extra, no comment";
    const uint32_t local = read32(archive, at + 42);
    file.name = std::string(archive.substr(at + 46, nameSize));
    at += 46 + nameSize;

    EXPECT_EQ(local, nextLocal) << file.name << ": the files follow one another";
    EXPECT_EQ(read32(archive, local), 0x04034b50u) << file.name;
    EXPECT_EQ(read16(archive, local + 8), file.method) << file.name;
    EXPECT_EQ(read32(archive, local + 14), crc) << file.name;
    EXPECT_EQ(read32(archive, local + 18), storedSize) << file.name;
    EXPECT_EQ(read32(archive, local + 22), size) << file.name;
    EXPECT_EQ(archive.substr(local + 30, read16(archive, local + 26)), file.name);
    const std::string_view stored = archive.substr(local + 30 + nameSize, storedSize);
    nextLocal = local + 30 + nameSize + storedSize;
    if (file.method == 8) {
      std::optional<std::string> bytes = inflated(stored, size);
      EXPECT_TRUE(bytes.has_value()) << file.name << " does not inflate to " << size << " bytes";
      file.bytes = bytes.value_or("");
    } else {
      EXPECT_EQ(file.method, 0) << file.name;
      EXPECT_EQ(storedSize, size) << file.name;
      file.bytes = std::string(stored);
    }
    EXPECT_EQ(crc32_z(0, reinterpret_cast<const Bytef*>(file.bytes.data()), file.bytes.size()), crc)
        << file.name;
    files.push_back(std::move(file));
  }
  EXPECT_EQ(nextLocal, directoryOffset) << "the directory follows the last file";
  return files;
}

/// Bytes that deflate cannot make smaller.
std::string noise(std::size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245 + 12345;
    c = static_cast<char>(state >> 23);
  }
  return bytes;
}

/// A file to add: its bytes as stored in the archive, deflated where `deflate`.
struct ArchivedFile {
  std::string name;
  std::string bytes;
  bool deflate;
};

/// Adds `file` to `archive`, deflated (with raw deflate by zlib, as the workbook deflates) or
/// stored.
void addFile(ZipArchive& archive, const ArchivedFile& file) {
  std::string stored = file.bytes;
  if (file.deflate) {
    stored.assign(compressBound(file.bytes.size()) + 64, '\0');
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.bytes.data()));
    z.avail_in = static_cast<uInt>(file.bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(stored.data());
    z.avail_out = static_cast<uInt>(stored.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    stored.resize(z.total_out);
    deflateEnd(&z);
  }
  const uint32_t crc = static_cast<uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(file.bytes.data()), file.bytes.size()));
  std::string reason;
  ASSERT_TRUE(archive.add(file.name, file.deflate ? ZipMethod::kDeflated : ZipMethod::kStored, crc,
                          file.bytes.size(), stored, reason))
      << file.name << ": " << reason;
}

TEST(ZipArchiveTest, FilesComeOutAsTheyWentInWhateverTheirForm) {
  const ArchivedFile kFiles[] = {
      {"empty", "", false},
      {"[Content_Types].xml", "<a/>", false},
      {"xl/worksheets/sheet1.xml", std::string(20000, 'x') + "<row r=\"1\"/>", true},
      {"noise.bin", noise(5000), false},
      {"dir/with a blank", "text text text text text text text text", true},
      {"empty deflated", "", true},
  };
  ZipArchive archive;
  std::string reason;
  for (int round = 0; round < 2; ++round) {
    archive.clear();
    for (const ArchivedFile& f : kFiles) addFile(archive, f);
    ASSERT_TRUE(archive.finish(reason)) << reason;

    std::vector<ExtractedFile> files = extract(archive.bytes());
    ASSERT_EQ(files.size(), std::size(kFiles)) << "round " << round;
    for (std::size_t i = 0; i < std::size(kFiles); ++i) {
      EXPECT_EQ(files[i].name, kFiles[i].name);
      EXPECT_EQ(files[i].method, kFiles[i].deflate ? 8 : 0) << kFiles[i].name;
      EXPECT_EQ(files[i].bytes, kFiles[i].bytes) << kFiles[i].name;
    }
  }
}

TEST(ZipArchiveTest, TheSameFilesGiveTheSameBytes) {
  std::string reason;
  auto build = [&](ZipArchive& archive) {
    archive.clear();
    addFile(archive, {"a.xml", std::string(3000, 'a') + "b", true});
    addFile(archive, {"b.xml", noise(100), false});
    EXPECT_TRUE(archive.finish(reason));
    return std::string(archive.bytes());
  };
  ZipArchive first;
  ZipArchive second;
  const std::string once = build(first);
  // Another archive, and the same one reused after something larger, give the same bytes.
  EXPECT_EQ(build(second), once);
  addFile(first, {"other", noise(70000), false});
  EXPECT_EQ(build(first), once);
}

TEST(ZipArchiveTest, AnArchiveBeyondTheClassicFormIsRefused) {
  std::string reason;
  ZipArchive archive;
  for (std::size_t i = 0; i < ZipArchive::kMaxFiles; ++i) {
    ASSERT_TRUE(archive.add("f", ZipMethod::kStored, 0, 0, "", reason)) << i << ": " << reason;
  }
  EXPECT_FALSE(archive.add("f", ZipMethod::kStored, 0, 0, "", reason));
  EXPECT_EQ(reason, "too many parts for a ZIP archive");
  // The count still fits the end record.
  ASSERT_TRUE(archive.finish(reason)) << reason;
  EXPECT_EQ(read16(archive.bytes(), archive.bytes().size() - 12), 0xffff);

  archive.clear();
  EXPECT_FALSE(archive.add(std::string(0x10000, 'n'), ZipMethod::kStored, 0, 0, "", reason));
  EXPECT_EQ(reason, "a part's name is too long for a ZIP archive");
  EXPECT_FALSE(archive.add("big", ZipMethod::kDeflated, 0, uint64_t{1} << 32, "x", reason));
  EXPECT_EQ(reason, "a part is too large for a ZIP archive");

  // Sizes and offsets: an archive of one stored file of 100 bytes named "f" takes 30 + 1 + 100
  // bytes, its directory 46 + 1, the end 22: 200 in all.
  const std::string hundred = noise(100);
  for (uint64_t limit : {200, 199}) {
    ZipArchive small(limit);
    addFile(small, {"f", hundred, false});
    EXPECT_FALSE(small.add("g", ZipMethod::kStored, 0, 100, hundred, reason))
        << "a second file passes " << limit;
    EXPECT_EQ(reason, "the workbook is too large for a ZIP archive");
    EXPECT_EQ(small.finish(reason), limit == 200) << limit;
    if (limit == 200) {
      EXPECT_EQ(extract(small.bytes()).size(), 1u) << "the refused file left no trace";
    }
  }
}

}  // namespace
}  // namespace ari2xls
