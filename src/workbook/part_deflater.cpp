#include "workbook/part_deflater.h"

#include <zlib.h>

#include <cstring>

#include "workbook/part_crc.h"

namespace ari2xls {
namespace {

/// zlib's window and hash table for the pieces: a 16 KiB window reaches as far back as a part's
/// repeats do, so zlib's defaults (32 KiB and 64 KiB) make them no smaller.
constexpr int kWindowBits = 14;
constexpr int kMemoryLevel = 6;

/// A stretch shorter than this goes into a stored block of its own: five bytes more than its
/// text, about what a compressor would make of it.
constexpr std::size_t kStoredBelow = 64;

/// The last block of every part: an empty block of fixed codes with the last-block bit set.
constexpr std::string_view kLastBlock("\x03\x00", 2);

}  // namespace

bool PartDeflater::available() { return true; }

PartDeflater::PartDeflater() = default;

PartDeflater::~PartDeflater() {
  if (stream_ != nullptr) {
    deflateEnd(stream_);
    delete stream_;
  }
}

bool PartDeflater::restart(std::string& reason) {
  if (stream_ == nullptr) {
    auto* stream = new z_stream{};
    // Raw deflate (negative window bits): the archive's own headers stand where zlib's would.
    int status = deflateInit2(stream, kPieceLevel, Z_DEFLATED, -kWindowBits, kMemoryLevel,
                              Z_DEFAULT_STRATEGY);
    if (status != Z_OK) {
      delete stream;
      reason = status == Z_MEM_ERROR ? "out of memory" : "the compressor cannot be started";
      return false;
    }
    stream_ = stream;
    return true;
  }
  if (deflateReset(stream_) != Z_OK) {
    reason = "the compressor cannot be started";
    return false;
  }
  return true;
}

namespace {

/// Makes room for `count` bytes after the `size` bytes of `out`, growing its storage (and so
/// filling it) only where it has not the room.
char* roomIn(std::string& out, std::size_t size, std::size_t count) {
  if (out.size() - size < count) out.resize(2 * (size + count));
  return out.data() + size;
}

/// Appends `stretch` to `out` after its first `size` bytes as a stored block of its own, not the
/// last; `size` grows by what it takes.
void appendStored(std::string_view stretch, std::string& out, std::size_t& size) {
  // The header's three bits (not the last, stored) padded to a byte, then the length and its
  // complement.
  const auto length = static_cast<uint16_t>(stretch.size());
  const char header[5] = {0, static_cast<char>(length & 0xff), static_cast<char>(length >> 8),
                          static_cast<char>(~length & 0xff),
                          static_cast<char>((~length >> 8) & 0xff)};
  char* at = roomIn(out, size, sizeof header + stretch.size());
  std::memcpy(at, header, sizeof header);
  std::memcpy(at + sizeof header, stretch.data(), stretch.size());
  size += sizeof header + stretch.size();
}

}  // namespace

bool PartDeflater::deflatePiece(std::string_view stretch, std::string& out, std::size_t& size,
                                std::string& reason) {
  if (stretch.size() < kStoredBelow) {
    appendStored(stretch, out, size);
    return true;
  }
  if (!restart(reason)) return false;
  // Room for the worst case and the flush's empty block, so that one call deflates it all.
  const std::size_t room = deflateBound(stream_, static_cast<uLong>(stretch.size())) + 16;
  char* at = roomIn(out, size, room);
  stream_->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stretch.data()));
  stream_->avail_in = static_cast<uInt>(stretch.size());
  stream_->next_out = reinterpret_cast<Bytef*>(at);
  stream_->avail_out = static_cast<uInt>(room);
  // A full flush would clear the history the next stretch never uses anyway; a sync flush ends
  // the stretch's blocks on a byte, where the next stretch's first block may begin.
  if (::deflate(stream_, Z_SYNC_FLUSH) != Z_OK || stream_->avail_in != 0 ||
      stream_->avail_out == 0) {
    reason = "the compressor failed";
    return false;
  }
  size += room - stream_->avail_out;
  return true;
}

bool PartDeflater::deflate(std::string_view text, std::span<const std::size_t> marks,
                           std::vector<DeflatedPiece>& pieces, uint32_t& crc, std::string& reason) {
  outSize_ = 0;
  crc = 0;
  changing_.startText();
  std::size_t end = 0;
  std::size_t piece = 0;
  bool same = true;
  for (std::size_t i = 0; i <= marks.size(); ++i, same = !same) {
    const std::size_t start = end;
    end = i < marks.size() ? marks[i] : text.size();
    const std::string_view stretch = text.substr(start, end - start);
    if (!same) {
      if (stretch.size() >= kStoredBelow) {
        changing_.deflate(text, start, end, out_, outSize_);
      } else if (!stretch.empty()) {
        appendStored(stretch, out_, outSize_);
      }
      crc = partCrc(crc, stretch);
      continue;
    }
    if (pieces.size() <= piece) pieces.emplace_back();
    DeflatedPiece& kept = pieces[piece++];
    if (kept.text != stretch) {
      kept.text.clear();
      std::size_t size = 0;
      if (!stretch.empty() && !deflatePiece(stretch, kept.deflated, size, reason)) {
        return false;
      }
      kept.deflated.resize(size);
      kept.text.assign(stretch);
      kept.crc = partCrc(0, stretch);
      kept.append = crc32_combine_gen(static_cast<z_off_t>(stretch.size()));
    }
    std::memcpy(roomIn(out_, outSize_, kept.deflated.size()), kept.deflated.data(),
                kept.deflated.size());
    outSize_ += kept.deflated.size();
    // (An empty stretch adds nothing, and zlib's operator for it would never end.)
    if (!stretch.empty()) crc = static_cast<uint32_t>(crc32_combine_op(crc, kept.crc, kept.append));
  }
  std::memcpy(roomIn(out_, outSize_, kLastBlock.size()), kLastBlock.data(), kLastBlock.size());
  outSize_ += kLastBlock.size();
  return true;
}

}  // namespace ari2xls
