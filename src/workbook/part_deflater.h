#ifndef ARI2XLS_WORKBOOK_PART_DEFLATER_H_
#define ARI2XLS_WORKBOOK_PART_DEFLATER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/fixed_code_deflater.h"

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

/// Deflates the parts of a workbook (raw deflate) in stretches: a part's template text is the
/// same in every workbook, so each stretch of it is deflated once with zlib, as small as it
/// makes it, and kept; only the stretches that change (the numbers, the name) are deflated for
/// each workbook, by the FixedCodeDeflater, which may repeat what the part held before them.
/// Each stretch ends on a byte boundary (a flush), so that the stretches joined make one deflate
/// stream, ended by an empty last block.
///
/// The deflate streams and their memory are kept from part to part.
class PartDeflater {
 public:
  PartDeflater();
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
  /// Starts zlib's deflate stream afresh: false with why in `reason`.
  bool restart(std::string& reason);
  /// Deflates `stretch` with zlib on its own after the `size` bytes of `out`, ending on a byte
  /// boundary; `size` grows by what it takes.
  bool deflatePiece(std::string_view stretch, std::string& out, std::size_t& size,
                    std::string& reason);

  z_stream_s* stream_ = nullptr;  ///< made at the first piece deflated
  FixedCodeDeflater changing_;    ///< deflates the stretches that change
  std::string out_;               ///< the deflated text and room beyond it
  std::size_t outSize_ = 0;
};

}  // namespace ari2xls

#endif  // ARI2XLS_WORKBOOK_PART_DEFLATER_H_
