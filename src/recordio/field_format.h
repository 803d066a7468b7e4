#ifndef ARI2XLS_RECORDIO_FIELD_FORMAT_H_
#define ARI2XLS_RECORDIO_FIELD_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "recordio/file_unit.h"
#include "recordio/strided_items.h"

namespace ari2xls {

class UnitTable;

/// One element of a fixed-field layout.
struct FieldElement {
  enum class Kind { kInteger, kLiteral, kGroup };
  Kind kind;
  int width = 0;                           ///< kInteger: positions per field
  int repeat = 1;                          ///< kInteger: fields in a row; kGroup: times the list
  std::string_view literal;                ///< kLiteral: the bytes placed as they are
  std::span<const FieldElement> elements;  ///< kGroup: the repeated list
};

/// One position of a layout's pass laid out flat: an integer field of `width` positions, or,
/// with width 0, one literal byte.
struct FieldStep {
  int width = 0;
  char literal = '\0';
};

/// A fixed-field record layout: integer fields and literal text in a given order.
struct FieldFormat {
  std::span<const FieldElement> elements;
  /// The layout's first pass laid out flat, where it is made of integer fields and one-byte
  /// literals only (empty otherwise): a record of exactly `rowFields` values is these steps in
  /// order, written without walking the elements.
  std::span<const FieldStep> row = {};
  /// The integer fields of `row`.
  std::size_t rowFields = 0;
  /// The positions of `row`, the length of such a record.
  std::size_t rowLength = 0;
  /// Where `row` is fields of one width, each followed by the same one-byte literal: that
  /// width (0 otherwise).
  std::size_t rowCellWidth = 0;
};

/// One integer field of width 3: the block number lines and the typed 1/0 answer.
extern const FieldFormat BlockNumberLayout;
/// Six times an integer field of width 10 followed by a TAB: one table row.
extern const FieldFormat TableRowLayout;
/// Four integer fields of width 5: the companion file's first line.
extern const FieldFormat CompanionLayout;

/// Builds one record of `values` by `format` and stores it on `unit`; one statement. `flush`
/// applies to the statement's last record (see RecordFlush); any before it are written at once.
void writeFieldRecord(UnitTable& units, int unit, const FieldFormat& format,
                      std::span<const int16_t> values, RecordFlush flush = RecordFlush::kNow);
/// Writes `values` as consecutive statements of `perRecord` values each (the last may have
/// fewer; 0: one statement of them all), just as writeFieldRecord() of each in turn, every one
/// with RecordFlush::kWithNext but the last, which has `flush`: the same records and the same
/// writes. Where `format`'s flat row has `perRecord` fields and the unit holds its records back,
/// they are all built in one pass and stored together.
void writeFieldRecords(UnitTable& units, int unit, const FieldFormat& format,
                       StridedItems<const int16_t> values, std::size_t perRecord,
                       RecordFlush flush = RecordFlush::kNow);
/// Fetches one new record from `unit` and fills `items` from it by `format`; one statement.
void readFieldRecord(UnitTable& units, int unit, const FieldFormat& format,
                     std::span<int16_t* const> items);

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_FIELD_FORMAT_H_
