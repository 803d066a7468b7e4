#ifndef ARI2XLS_RECORDIO_FREE_FORM_WRITER_H_
#define ARI2XLS_RECORDIO_FREE_FORM_WRITER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "recordio/file_unit.h"

namespace ari2xls {

class UnitTable;

/// Turns one output statement into console lines of at most 80 positions: one blank before the
/// first text of a line, no separators between items, 16-bit integers in fields of 7.
class FreeFormWriter {
 public:
  static constexpr std::size_t kLineLength = 80;
  static constexpr std::size_t kIntegerWidth = 7;

  explicit FreeFormWriter(UnitTable& units) : units_(units) {}

  /// Starts a statement on `unit` with a new, empty line.
  void startStatement(int unit);
  /// Places a text item; its trailing blanks are written too.
  void writeText(std::string_view text);
  /// Places a signed 16-bit integer right-justified in 7 positions.
  void writeInt16(int16_t value);
  /// Emits the line and ends the statement.
  void finishStatement();

 private:
  void startLine();
  void emitLine();

  UnitTable& units_;
  FileUnit* unit_ = nullptr;
  std::optional<StatementHold> hold_;
  std::array<char, kLineLength> line_{};
  std::size_t position_ = 0;
  bool lineEmpty_ = true;
};

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_FREE_FORM_WRITER_H_
