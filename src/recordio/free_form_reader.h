#ifndef ARI2XLS_RECORDIO_FREE_FORM_READER_H_
#define ARI2XLS_RECORDIO_FREE_FORM_READER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "recordio/bounded_numeric_token.h"
#include "recordio/file_unit.h"
#include "recordio/real_token.h"
#include "recordio/strided_items.h"

namespace ari2xls {

class UnitTable;

/// Fills a statement's items from free-form text: values separated by blanks, tabs, commas or
/// line ends, with null values, repeat counts r*c and r*, a terminating slash, quoted and
/// unquoted text and logical tokens.
class FreeFormReader {
 public:
  /// A text value may have at most this many characters.
  static constexpr std::size_t kMaxTextLength = 2049;

  explicit FreeFormReader(UnitTable& units) : units_(units), token_(threadToken()) {}

  /// Begins a statement on `unit`, always with a new record; error 24 when none is left.
  void startStatement(int unit);
  /// Transfers the next value into a signed 16-bit item, or leaves it unchanged.
  void readInt16(int16_t& item);
  /// Transfers the next value into a single-precision item, or leaves it unchanged.
  void readReal32(float& item);
  /// Transfers the next values into the items of `items` in order, each as readReal32 does.
  void readReal32(StridedItems<float> items);
  /// Transfers the next value into a fixed-length text field, or leaves it unchanged.
  void readText(std::span<char> field);
  /// Ends the statement; the rest of the current record is discarded.
  void finishStatement();
  /// How many items of the statement were given a value so far; the others kept theirs.
  std::size_t itemsGiven() const { return itemsGiven_; }

 private:
  /// What the last value search found; a slash counts as null.
  enum class ValueKind { kNull, kNumeric, kLogical, kQuoted, kUnquoted };
  /// The kind of item a value is looked for: only text items take unquoted text.
  enum class ItemKind { kNumber, kText };

  /// Finds the value for the next item, from a pending repeat or from the input; false when
  /// the item keeps its value.
  bool takeValue(ItemKind item);
  /// Transfers the values that are plain decimals in a row in the unit's window into the items
  /// of `items` from `next` on, as long as nothing else stands before them in the record than
  /// blanks and tabs and each is short enough for scanShortPlainDecimal; the index of the first
  /// item not filled. Whatever it stops at is left, unconsumed, to the value search.
  std::size_t readShortPlainValues(StridedItems<float> items, std::size_t next);
  /// Transfers the next value into `item` where it is a plain decimal without a period in the
  /// unit's window that fits the item and ends there, with only blanks and tabs before it in the
  /// record: as the value search and int16Value would, in one pass. False, with nothing
  /// consumed, for every other value, which is left to them.
  bool readShortPlainInteger(int16_t& item);
  /// Marks the current item as dealt with.
  void endItem() { newRecord_ = false; }
  /// Skips separators and null values up to the next value and reads it.
  void searchValue(ItemKind item);
  /// Reads a value for a number item: quoted text, a logical token or a numeric token.
  void readNumberValue(bool afterRepeat);
  /// Reads the plain decimal of `length` bytes that scanPlainDecimal found at the start of the
  /// window and stored in plainValue_, when the token ends there; false, with nothing consumed,
  /// when it goes on.
  bool readPlainDecimal(std::size_t length);
  /// Reads a number item's value that is not a plain decimal in the window. Its first
  /// `plainLength` bytes are those scanPlainDecimal took as the start of one, if any.
  void readOtherNumberValue(bool afterRepeat, std::size_t plainLength);
  /// Reads a numeric token that lies in the unit's window and ends there, or a repeat count of
  /// a sign and digits there (not `afterRepeat`) and what follows it; false, with nothing
  /// consumed, for any other value. The first `plainLength` bytes are not looked at again.
  bool readWindowToken(bool afterRepeat, std::size_t plainLength);
  /// Consumes the `length` bytes of the numeric token just read in the window.
  void takeWindowToken(std::size_t length);
  /// Reads a value for a text item: quoted text, a repeat count or unquoted text.
  void readTextValue();
  /// Reads what follows the asterisk of the repeat count held in token_.
  void startRepeat(ItemKind item);
  /// Reads a quoted text whose delimiter is the next byte.
  void readQuoted(int delimiter);
  /// Reads the rest of an unquoted text whose first bytes token_ may already hold.
  void readUnquoted();
  /// Reads a logical token from its letter on.
  void readLogical();
  /// Consumes the byte `c` just peeked, remembering it for the comma rule.
  void consume(int c);
  /// Fetches the next record; the source's end is error 24.
  void nextRecord();
  /// Appends a byte to token_; a buffer that cannot grow is error 22.
  void appendToken(int c) {
    if (token_.size() < token_.capacity()) [[likely]] {
      token_.push_back(static_cast<char>(c));
      return;
    }
    appendTokenSlow(c);
  }
  void appendTokenSlow(int c);

  /// The token buffer of the readers of this thread. Their statements never overlap, so one
  /// buffer serves them all, and its room is made once, not for every statement.
  static std::string& threadToken();

  /// The current value converted for a 16-bit integer item.
  int16_t int16Value() const;
  /// The current value converted for a single-precision item.
  float real32Value() const;
  /// Copies the current value into a text field, blank-padded or cut.
  void storeText(std::span<char> field) const;

  UnitTable& units_;
  FileUnit* unit_ = nullptr;
  std::optional<StatementHold> hold_;

  bool newRecord_ = false;    // a record was fetched since the last item was dealt with
  bool commaSeen_ = false;    // the value search passed a separating comma
  bool slash_ = false;        // a slash ended the statement's values
  int previous_ = 0;          // the byte before the current one in this record, 0 at its start
  int previousNonBlank_ = 0;  // the nearest such byte that is not a blank or tab

  std::size_t itemsGiven_ = 0;  // items of the statement given a value
  int64_t repeatLeft_ = 0;      // copies of the current value still to hand out
  ValueKind kind_ = ValueKind::kNull;
  bool integerToken_ = false;      // a numeric token without period and exponent letter
  bool logical_ = false;           // the value of a logical token
  std::string& token_;             // the bytes of a numeric token or a text value
  bool plain_ = false;             // the numeric token is a plain decimal, in plainValue_
  PlainDecimal plainValue_;        // the plain decimal read, token_ left as it was
  BoundedNumericToken longToken_;  // a numeric token read past the unit's window
};

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_FREE_FORM_READER_H_
