#ifndef ARI2XLS_RECORDIO_FREE_FORM_READER_H_
#define ARI2XLS_RECORDIO_FREE_FORM_READER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "recordio/file_unit.h"

namespace ari2xls {

class UnitTable;

/// Fills a statement's items from free-form text: values separated by blanks, tabs, commas or
/// line ends, with null values, repeat counts r*c and r*, a terminating slash, quoted and
/// unquoted text and logical tokens.
class FreeFormReader {
 public:
  /// A text value may have at most this many characters.
  static constexpr std::size_t kMaxTextLength = 2049;

  explicit FreeFormReader(UnitTable& units) : units_(units) {}

  /// Begins a statement on `unit`, always with a new record; error 24 when none is left.
  void startStatement(int unit);
  /// Transfers the next value into a signed 16-bit item, or leaves it unchanged.
  void readInt16(int16_t& item);
  /// Transfers the next value into a single-precision item, or leaves it unchanged.
  void readReal32(float& item);
  /// Transfers the next value into a fixed-length text field, or leaves it unchanged.
  void readText(std::span<char> field);
  /// Ends the statement; the rest of the current record is discarded.
  void finishStatement();

 private:
  UnitTable& units_;
  FileUnit* unit_ = nullptr;
  std::optional<StatementHold> hold_;
  // Further statement state (flags, pending repeat, value buffer) is the implementation's.
};

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_FREE_FORM_READER_H_
