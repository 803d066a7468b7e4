#ifndef ARI2XLS_WORKBOOK_PART_DEFLATER_H_
#define ARI2XLS_WORKBOOK_PART_DEFLATER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct z_stream_s;

namespace ari2xls {

/// A stretch of a part that is the same in every workbook: its text, deflated on its own once,
/// and its CRC-32.
struct DeflatedPiece {
  std::string text;
  std::string deflated;      ///< whole blocks, none the last, ending on a byte
  uint32_t crc = 0;          ///< of the text
  unsigned long append = 0;  ///< zlib's operator that appends the text's CRC-32 to another
};

/// Deflates the parts of a workbook (raw deflate, with zlib) in stretches: a part's template
/// text is the same in every workbook, so each stretch of it is deflated once and kept, and only
/// the stretches that change (the numbers, the name) are deflated for each workbook. Each stretch
/// is deflated on its own and ends on a byte boundary (a flush), so that the stretches joined
/// make one deflate stream, ended by an empty last block.
///
/// The deflate stream and its memory are kept from part to part.
class PartDeflater {
 public:
  /// A deflater of the changing stretches at zlib's `level`, 1 to 9.
  explicit PartDeflater(int level);
  ~PartDeflater();
  PartDeflater(const PartDeflater&) = delete;
  PartDeflater& operator=(const PartDeflater&) = delete;

  /// Deflates `text` into deflated() and gives its CRC-32 in `crc`. `marks`
  /// split the text into stretches that take turns, the first from the start: one that stays the
  /// same, one that changes, and so on. The stretches that stay the same are kept in `pieces`,
  /// one for each in order; a stretch unlike its piece (the first time, say) is deflated afresh
  /// into it. False with why in `reason` when zlib fails.
  bool deflate(std::string_view text, std::span<const std::size_t> marks,
               std::vector<DeflatedPiece>& pieces, uint32_t& crc, std::string& reason);
  /// The text deflate() deflated last, valid until the next call.
  std::string_view deflated() const { return std::string_view(out_.data(), outSize_); }

  /// Whether this build deflates: false where it was configured without zlib, and deflate() then
  /// always fails.
  static bool available();

  /// zlib's level for the stretches that stay the same: deflated once, so as small as it makes
  /// them.
  static constexpr int kPieceLevel = 9;

 private:
  /// Starts a deflate stream afresh at `level`: false with why in `reason`.
  bool restart(int level, std::string& reason);
  /// Deflates `stretch` on its own after the `size` bytes of `out`, ending on a byte boundary;
  /// `size` grows by what it takes.
  bool deflateStretch(std::string_view stretch, int level, std::string& out, std::size_t& size,
                      std::string& reason);

  int level_;
  int streamLevel_ = -1;          ///< the level the stream was last set to
  z_stream_s* stream_ = nullptr;  ///< made at the first stretch deflated
  std::string out_;               ///< the deflated text and room beyond it
  std::size_t outSize_ = 0;
};

}  // namespace ari2xls

#endif  // ARI2XLS_WORKBOOK_PART_DEFLATER_H_
