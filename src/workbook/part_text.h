#ifndef ARI2XLS_WORKBOOK_PART_TEXT_H_
#define ARI2XLS_WORKBOOK_PART_TEXT_H_

#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ari2xls {

/// The text of a workbook part as it is filled in: pieces of template and numbers written one
/// after the other at the end, with marks where the text turns from what is the same in every
/// workbook to what changes, and back. The storage is kept when the text is cleared, so that
/// filling part after part allocates nothing once it has grown to the largest.
class PartText {
 public:
  /// Empties the text and its marks, keeping their storage.
  void clear() {
    size_ = 0;
    marks_.clear();
  }
  /// Marks the end of the text so far as a turn: from the template's text, which every workbook
  /// holds alike, to the changing text, or back. The text starts as the template's.
  void mark() { marks_.push_back(size_); }
  /// Appends `text`.
  void append(std::string_view text) {
    char* at = room(text.size());
    std::memcpy(at, text.data(), text.size());
    size_ += text.size();
  }
  /// Appends the character `c`.
  void append(char c) {
    *room(1) = c;
    ++size_;
  }
  /// Appends the decimal digits of `value`, a minus sign first where it is negative.
  void appendInt(int value) {
    char digits[12];
    char* end = digits + sizeof digits;
    char* p = end;
    unsigned magnitude =
        value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
      *--p = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--p = '-';
    append(std::string_view(p, static_cast<std::size_t>(end - p)));
  }
  /// The text so far.
  std::string_view view() const { return std::string_view(storage_.data(), size_); }
  /// Where the text turns, in order.
  std::span<const std::size_t> marks() const { return marks_; }

 private:
  /// Where `count` more bytes go, the storage grown where it has not the room.
  char* room(std::size_t count) {
    if (storage_.size() - size_ < count) storage_.resize(2 * (size_ + count));
    return storage_.data() + size_;
  }

  std::string storage_;  ///< the text's bytes and room beyond them
  std::size_t size_ = 0;
  std::vector<std::size_t> marks_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_WORKBOOK_PART_TEXT_H_
