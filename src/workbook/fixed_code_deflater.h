#ifndef ARI2XLS_WORKBOOK_FIXED_CODE_DEFLATER_H_
#define ARI2XLS_WORKBOOK_FIXED_CODE_DEFLATER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ari2xls {

/// Deflates the stretches of a text that change from workbook to workbook: one block of
/// deflate's fixed codes a stretch, its repeats found by one look in a table of the last place
/// each four bytes stood (at each literal and each repeat's start), and an empty stored block
/// after it, so that the stretch ends on a byte. The numbers of a sheet sit in the same few tags
/// row after row, which one look finds as well as a search does; the fixed codes need no table of
/// their own, so a stretch costs a few instructions a byte against zlib's tens.
///
/// A repeat may reach back into what the text held before the stretch, as far as the stretches
/// deflated since startText() (the window of a deflate stream holds the text before a block,
/// whichever block made it). The bytes depend on the text alone.
class FixedCodeDeflater {
 public:
  /// Starts a new text: what was looked at in the last one is forgotten.
  void startText() { stale_ = true; }
  /// Appends to `out`, after its first `size` bytes, the deflated bytes of `text[start, end)`:
  /// whole blocks, none the last, ending on a byte; `size` grows by what they take. The bytes of
  /// `text` before `start` must be those that stood there when the earlier stretches since
  /// startText() were deflated. The text is shorter than 4 GiB less a window, as the part of a
  /// classic ZIP archive is.
  void deflate(std::string_view text, std::size_t start, std::size_t end, std::string& out,
               std::size_t& size);

  /// The most bytes deflate() appends for a stretch of `count` bytes.
  static std::size_t bound(std::size_t count) { return count + count / 8 + 16; }

 private:
  static constexpr int kHashBits = 12;

  /// For each hash of four bytes, the place in the text where they last stood with a window and
  /// one added, or 0 for none yet.
  std::array<uint32_t, std::size_t{1} << kHashBits> last_{};
  /// last_ may hold places in an earlier text, to be cleared before the next stretch: the same
  /// text always gives the same bytes, whatever came before it.
  bool stale_ = false;
};

}  // namespace ari2xls

#endif  // ARI2XLS_WORKBOOK_FIXED_CODE_DEFLATER_H_
