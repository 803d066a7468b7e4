#include "recordio/free_form_writer.h"

#include <algorithm>
#include <charconv>

#include "recordio/unit_table.h"

namespace ari2xls {

void FreeFormWriter::startStatement(int unit) {
  unit_ = &units_.unit(unit);
  hold_.emplace(*unit_);
  startLine();
}

void FreeFormWriter::startLine() {
  // Only the leading blank of a line is there before anything is placed: every other position
  // up to the end of the line is written by the item that takes it.
  line_[0] = ' ';
  position_ = 0;
  lineEmpty_ = true;
}

void FreeFormWriter::emitLine() {
  unit_->writeRecord(std::string_view(line_.data(), position_));
  startLine();
}

void FreeFormWriter::writeText(std::string_view text) {
  if (!lineEmpty_ && text.size() > kLineLength - position_) emitLine();
  if (lineEmpty_) {
    ++position_;  // the leading blank of a line that starts with text
    lineEmpty_ = false;
  }
  while (text.size() > kLineLength - position_) {
    std::size_t piece = kLineLength - position_;
    std::copy_n(text.data(), piece, line_.data() + position_);
    position_ += piece;
    text.remove_prefix(piece);
    emitLine();
    ++position_;
    lineEmpty_ = false;
  }
  std::copy_n(text.data(), text.size(), line_.data() + position_);
  position_ += text.size();
}

void FreeFormWriter::writeInt16(int16_t value) {
  if (kLineLength - position_ < kIntegerWidth) emitLine();
  char digits[kIntegerWidth];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  std::size_t length = static_cast<std::size_t>(result.ptr - digits);
  std::fill_n(line_.data() + position_, kIntegerWidth - length, ' ');
  std::copy_n(digits, length, line_.data() + position_ + kIntegerWidth - length);
  position_ += kIntegerWidth;
  lineEmpty_ = false;
}

void FreeFormWriter::finishStatement() {
  // A statement that placed nothing still shows a line: a single blank.
  if (position_ == 0) position_ = 1;
  unit_->writeRecord(std::string_view(line_.data(), position_));
  hold_.reset();
  unit_ = nullptr;
}

}  // namespace ari2xls
