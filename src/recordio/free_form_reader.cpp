#include "recordio/free_form_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>

#include "recordio/fatal_io_error.h"
#include "recordio/fixed_text.h"
#include "recordio/numeric_characters.h"
#include "recordio/real_token.h"
#include "recordio/unit_table.h"

namespace ari2xls {
namespace {

constexpr int kEnd = FileUnit::kEndOfRecord;
// Integer tokens are accumulated up to this magnitude; anything larger is out of every range.
constexpr int64_t kIntegerSaturation = 1'000'000'000'000LL;
constexpr int64_t kMaxRepeatCount = 2147483647;

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isQuote(int c) { return c == '\'' || c == '"'; }
bool isLogicalLetter(int c) { return c == 'T' || c == 't' || c == 'F' || c == 'f'; }

// Where numeric and logical tokens end (an asterisk also ends a numeric token, see there).
bool endsToken(int c) { return c == kEnd || isBlank(c) || c == ',' || c == '/' || c == ')'; }
// Where unquoted text ends.
bool endsUnquoted(int c) { return c == kEnd || isBlank(c) || c == ',' || c == '/' || c == '\0'; }

// The character rules of a numeric token, checked one character at a time as it is read.
class NumericTokenRules {
 public:
  NumericTokenRules() = default;
  // The state after a plain decimal, its sign and period as given: what a plain scan that
  // stopped short of the token's end has established.
  NumericTokenRules(bool sign, bool period)
      : signSeen_(sign), digitSinceSign_(true), period_(period) {}

  // Takes the next character; false when it breaks the rules.
  bool accept(int c) {
    if (isDigit(c)) {
      digitSinceSign_ = true;
    } else if (isSign(c)) {
      if (signSeen_ && !digitSinceSign_) return false;
      signSeen_ = true;
      digitSinceSign_ = false;
    } else if (c == '.') {
      if (period_) return false;
      period_ = true;
    } else if (isExponentLetter(c)) {
      if (letter_ || !digitSinceSign_) return false;
      letter_ = true;
    } else {
      return false;
    }
    return true;
  }
  // Whether the token may end here: it needs a digit after its last sign.
  bool complete() const { return digitSinceSign_; }
  // Whether the token is an integer token rather than a real one.
  bool integer() const { return !period_ && !letter_; }

 private:
  bool signSeen_ = false;
  bool digitSinceSign_ = false;
  bool period_ = false;
  bool letter_ = false;
};

// The value of an optional sign followed by decimal digits, its magnitude capped at
// kIntegerSaturation; empty for any other form.
std::optional<int64_t> integerTokenValue(std::string_view token) {
  bool negative = false;
  if (!token.empty() && isSign(token.front())) {
    negative = token.front() == '-';
    token.remove_prefix(1);
  }
  if (token.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : token) {
    if (!isDigit(c)) return std::nullopt;
    value = std::min(value * 10 + (c - '0'), kIntegerSaturation);
  }
  return negative ? -value : value;
}

// Converts the short plain decimals that follow one another from `p` on, each after blanks and
// tabs, into `left` items at most, the first at `item`, each `stride` after the one before,
// counting `left` down. It stops at the first token that is not one or that does not end where
// a token ends, before `end` or, where `endsThere`, at it; the eight bytes from the start of
// each token must be readable. The end of the last value taken, `p` where there is none.
const char* convertShortPlainValues(const char* p, const char* const end, const bool endsThere,
                                    float* item, const std::ptrdiff_t stride, std::size_t& left) {
  const char* taken = p;
  // A token may end before `limit`: at `end` too where the record ends there.
  const char* const limit = end + (endsThere ? 1 : 0);
  std::size_t n = left;
  while (n > 0 && p < end) {
    // The first of the eight bytes the scan reads tells a blank or tab to pass over.
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const unsigned char first = static_cast<unsigned char>(word);
    if (first == ' ' || first == '\t') {
      ++p;
      continue;
    }
    PlainDecimal value;
    const std::size_t length = scanShortPlainDecimal(p, value);
    const char* const after = p + length;
    if (length == 0 || after >= limit) break;
    p = after;
    if (after < end) {
      const unsigned char next = static_cast<unsigned char>(*after);
      if (next == ' ') {
        ++p;
      } else if (!endsToken(next)) {
        break;
      }
    }
    *item = exactPlainDecimalToFloat(value);
    item += stride;
    --n;
    taken = after;
  }
  left = n;
  return taken;
}

// Whether only blanks and tabs stand from `p` to `end`.
bool onlyBlanks(const char* p, const char* end) {
  for (; p < end; ++p) {
    if (*p != ' ' && *p != '\t') return false;
  }
  return true;
}

// The value of a plain decimal without a period, as integerTokenValue gives it for its token.
int64_t plainInteger(const PlainDecimal& value) {
  int64_t magnitude = std::min(static_cast<int64_t>(value.digits), kIntegerSaturation);
  return value.negative ? -magnitude : magnitude;
}

}  // namespace

void FreeFormReader::startStatement(int unit) {
  unit_ = &units_.unit(unit);
  hold_.emplace(*unit_);
  newRecord_ = commaSeen_ = slash_ = false;
  itemsGiven_ = 0;
  repeatLeft_ = 0;
  kind_ = ValueKind::kNull;
  try {
    token_.reserve(kMaxTextLength + 1);
  } catch (const std::bad_alloc&) {
    raiseFatalError(kNoMemory);
  }
  nextRecord();
}

std::string& FreeFormReader::threadToken() {
  thread_local std::string token;
  return token;
}

void FreeFormReader::finishStatement() {
  // The rest of the record stays unread: the unit passes over it when it next fetches a record.
  hold_.reset();
  unit_ = nullptr;
}

void FreeFormReader::readInt16(int16_t& item) {
  if (readShortPlainInteger(item)) {
    ++itemsGiven_;
    return;
  }
  if (takeValue(ItemKind::kNumber)) {
    item = int16Value();
    ++itemsGiven_;
  }
  endItem();
}

void FreeFormReader::readReal32(float& item) {
  if (takeValue(ItemKind::kNumber)) {
    item = real32Value();
    ++itemsGiven_;
  }
  endItem();
}

void FreeFormReader::readReal32(StridedItems<float> items) {
  for (std::size_t i = 0; i < items.count; ++i) {
    const std::size_t filled = readShortPlainValues(items, i);
    itemsGiven_ += filled - i;
    i = filled;
    if (i == items.count) break;
    // Any other value, or a record to be fetched first: as for a single item.
    if (takeValue(ItemKind::kNumber)) {
      items[i] = real32Value();
      ++itemsGiven_;
    }
    endItem();
  }
}

void FreeFormReader::readText(std::span<char> field) {
  if (takeValue(ItemKind::kText)) {
    storeText(field);
    ++itemsGiven_;
  }
  endItem();
}

// The functions on the way of every value are defined inline: this file is compiled as
// position-independent code, where a member function defined here is otherwise called, not
// inlined.

inline bool FreeFormReader::takeValue(ItemKind item) {
  if (slash_) return false;
  if (repeatLeft_ > 0) {
    --repeatLeft_;
  } else {
    searchValue(item);
  }
  return kind_ != ValueKind::kNull;
}

inline std::size_t FreeFormReader::readShortPlainValues(StridedItems<float> items,
                                                        std::size_t next) {
  if (slash_ || repeatLeft_ > 0) return next;
  for (;;) {
    const std::string_view bytes = unit_->bufferedRecordBytes();
    const char* const end = bytes.data() + bytes.size();
    std::size_t left = items.count - next;
    const char* const taken = convertShortPlainValues(
        bytes.data(), end, unit_->recordEndsInWindow(), &items[next], items.stride, left);
    next = items.count - left;
    if (taken != bytes.data()) {
      // The blanks passed over leave the comma rule's bytes as the last value's last byte does.
      previous_ = previousNonBlank_ = static_cast<unsigned char>(taken[-1]);
      unit_->skipBytes(static_cast<std::size_t>(taken - bytes.data()));
      kind_ = ValueKind::kNumeric;
      endItem();
    }
    // Only blanks left in the record: the values go on in the next one, fetched here where that
    // cannot fail (a failure is met in the value search, as every other one).
    if (next == items.count || !onlyBlanks(taken, end) || !unit_->readRecordInWindow()) {
      return next;
    }
    newRecord_ = true;
    previous_ = previousNonBlank_ = 0;
  }
}

inline bool FreeFormReader::readShortPlainInteger(int16_t& item) {
  if (slash_ || repeatLeft_ > 0) return false;
  const std::string_view bytes = unit_->bufferedRecordBytes();
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  if (p == end) return false;
  PlainDecimal value;
  const std::size_t length = scanShortPlainDecimal(p, value);
  if (length == 0 || value.period) return false;
  const char* const after = p + length;
  if (after < end ? !endsToken(static_cast<unsigned char>(*after))
                  : after > end || !unit_->recordEndsInWindow()) {
    return false;
  }
  const int64_t number = plainInteger(value);
  if (number < INT16_MIN || number > INT16_MAX) return false;
  // What the value search leaves: no comma passed, the token taken as a plain integer.
  commaSeen_ = false;
  previous_ = previousNonBlank_ = static_cast<unsigned char>(after[-1]);
  unit_->skipBytes(static_cast<std::size_t>(after - bytes.data()));
  kind_ = ValueKind::kNumeric;
  plain_ = true;
  plainValue_ = value;
  integerToken_ = true;
  item = static_cast<int16_t>(number);
  endItem();
  return true;
}

inline void FreeFormReader::consume(int c) {
  previous_ = c;
  if (c != ' ' && c != '\t') previousNonBlank_ = c;
  unit_->skipByte();
}

void FreeFormReader::nextRecord() {
  unit_->readRecord();
  newRecord_ = true;
  previous_ = previousNonBlank_ = 0;
}

void FreeFormReader::appendTokenSlow(int c) {
  try {
    token_.push_back(static_cast<char>(c));
  } catch (const std::bad_alloc&) {
    unit_->fail(kRecordTooLong);
  }
}

void FreeFormReader::searchValue(ItemKind item) {
  commaSeen_ = false;
  int c;
  for (;;) {
    c = unit_->peekByte();
    if (c == kEnd) {
      nextRecord();
    } else if (isBlank(c)) {
      consume(c);
    } else if (c == ',') {
      // A comma is a null value unless it is the one separator after the value before it.
      bool null = newRecord_ || commaSeen_ || previous_ == ',' || previous_ == '*' ||
                  previousNonBlank_ == ',';
      consume(c);
      if (null) {
        kind_ = ValueKind::kNull;
        return;
      }
      commaSeen_ = true;
    } else {
      break;
    }
  }
  if (c == '/') {
    slash_ = true;
    kind_ = ValueKind::kNull;
    return;
  }
  if (item == ItemKind::kText) {
    readTextValue();
  } else {
    readNumberValue(false);
  }
}

inline void FreeFormReader::readNumberValue(bool afterRepeat) {
  // Most values are plain decimals: scanned once, converted when an item takes them.
  const std::size_t plainLength = scanPlainDecimal(unit_->bufferedRecordBytes(), plainValue_);
  if (plainLength == 0 || !readPlainDecimal(plainLength)) {
    readOtherNumberValue(afterRepeat, plainLength);
  }
}

inline bool FreeFormReader::readPlainDecimal(std::size_t length) {
  std::string_view bytes = unit_->bufferedRecordBytes();
  if (length < bytes.size() ? !endsToken(static_cast<unsigned char>(bytes[length]))
                            : !unit_->recordEndsInWindow()) {
    return false;
  }
  takeWindowToken(length);
  plain_ = true;
  integerToken_ = !plainValue_.period;
  return true;
}

inline void FreeFormReader::takeWindowToken(std::size_t length) {
  previous_ = previousNonBlank_ =
      static_cast<unsigned char>(unit_->bufferedRecordBytes()[length - 1]);
  unit_->skipBytes(length);
  kind_ = ValueKind::kNumeric;
}

bool FreeFormReader::readWindowToken(bool afterRepeat, std::size_t plainLength) {
  std::string_view bytes = unit_->bufferedRecordBytes();
  std::size_t n = plainLength;
  NumericTokenRules rules;
  if (n > 0) {
    // The plain scan stopped at a byte in the window that does not end the token.
    if (n == bytes.size()) return false;
    if (bytes[n] == '*' && !afterRepeat && !plainValue_.period) {
      // A repeat count of a sign and digits, which the count's conversion takes as they stand.
      token_.assign(bytes.data(), n);
      unit_->skipBytes(n + 1);
      previous_ = previousNonBlank_ = '*';
      startRepeat(ItemKind::kNumber);
      return true;
    }
    // Another form: its rules go on from where the plain scan stopped.
    rules = NumericTokenRules(isSign(bytes[0]), plainValue_.period);
  }
  while (n < bytes.size() && !endsToken(static_cast<unsigned char>(bytes[n])) && bytes[n] != '*' &&
         rules.accept(static_cast<unsigned char>(bytes[n]))) {
    ++n;
  }
  if (n == 0 || (n == bytes.size() && !unit_->recordEndsInWindow())) return false;
  if (n < bytes.size() && !endsToken(static_cast<unsigned char>(bytes[n]))) return false;
  if (!rules.complete()) unit_->fail(kSyntaxError);
  token_.assign(bytes.data(), n);
  takeWindowToken(n);
  plain_ = false;
  integerToken_ = rules.integer();
  return true;
}

void FreeFormReader::readOtherNumberValue(bool afterRepeat, std::size_t plainLength) {
  if (readWindowToken(afterRepeat, plainLength)) return;
  int c = unit_->peekByte();
  if (isQuote(c)) {
    readQuoted(c);
    return;
  }
  if (isLogicalLetter(c)) {
    readLogical();
    return;
  }
  token_.clear();
  plain_ = false;
  NumericTokenRules rules;
  // A token that reaches beyond the window may be of any length: it is kept in bounded form.
  // So is one that the window holds but does not read: a repeat count other than a sign and at
  // most 18 digits, or a token that breaks the rules, refused at the byte that breaks them.
  longToken_.clear();
  if (c == '.') {
    consume(c);
    if (isLogicalLetter(unit_->peekByte())) {
      readLogical();
      return;
    }
    rules.accept(c);
    longToken_.append(static_cast<char>(c));
  }
  for (;;) {
    c = unit_->peekByte();
    if (endsToken(c)) break;
    if (c == '*') {
      consume(c);
      if (longToken_.empty() || !rules.complete() || afterRepeat) unit_->fail(kSyntaxError);
      // A count is an integer token: a period makes it none, even where no fraction follows.
      if (!rules.integer()) unit_->fail(kConversionError);
      token_.assign(longToken_.text());
      startRepeat(ItemKind::kNumber);
      return;
    }
    if (!rules.accept(c)) unit_->fail(kSyntaxError);
    longToken_.append(static_cast<char>(c));
    consume(c);
  }
  if (!rules.complete()) unit_->fail(kSyntaxError);
  token_.assign(longToken_.text());
  integerToken_ = rules.integer();
  kind_ = ValueKind::kNumeric;
}

void FreeFormReader::readTextValue() {
  int c = unit_->peekByte();
  if (isQuote(c)) {
    readQuoted(c);
    return;
  }
  token_.clear();
  // A run of digits is a repeat count when an asterisk follows it, else the start of the text.
  for (; isDigit(c); c = unit_->peekByte()) {
    appendToken(c);
    consume(c);
  }
  if (c == '*' && !token_.empty()) {
    consume(c);
    startRepeat(ItemKind::kText);
    return;
  }
  if (token_.size() > kMaxTextLength) unit_->fail(kSyntaxError);
  readUnquoted();
}

void FreeFormReader::startRepeat(ItemKind item) {
  std::optional<int64_t> count = integerTokenValue(token_);
  if (!count || *count < 1 || *count > kMaxRepeatCount) unit_->fail(kConversionError);
  int c = unit_->peekByte();
  if (c == '/') {
    // r*/ ends the values like a slash alone.
    slash_ = true;
    kind_ = ValueKind::kNull;
    return;
  }
  if (c == ' ' || c == '\t' || c == ',') {
    consume(c);
    kind_ = ValueKind::kNull;
  } else if (c == kEnd) {
    kind_ = ValueKind::kNull;
  } else if (item == ItemKind::kNumber) {
    readNumberValue(true);
  } else if (isQuote(c)) {
    readQuoted(c);
  } else {
    // After a repeat count a text value must be quoted.
    unit_->fail(kSyntaxError);
  }
  repeatLeft_ = *count - 1;
}

void FreeFormReader::readQuoted(int delimiter) {
  consume(delimiter);
  token_.clear();
  for (;;) {
    int c = unit_->peekByte();
    if (c == kEnd) {
      // The text goes on in the next record; the line end adds nothing to it.
      nextRecord();
      continue;
    }
    consume(c);
    if (c == delimiter) {
      if (unit_->peekByte() != delimiter) break;
      consume(c);
    }
    if (token_.size() >= kMaxTextLength) unit_->fail(kSyntaxError);
    appendToken(c);
  }
  kind_ = ValueKind::kQuoted;
}

void FreeFormReader::readUnquoted() {
  int c = unit_->peekByte();
  if (token_.empty()) {
    // The first byte belongs to the value whatever it is; the search stopped at it.
    appendToken(c);
    consume(c);
    c = unit_->peekByte();
  }
  for (; !endsUnquoted(c); c = unit_->peekByte()) {
    if (token_.size() >= kMaxTextLength) unit_->fail(kSyntaxError);
    appendToken(c);
    consume(c);
  }
  kind_ = ValueKind::kUnquoted;
}

void FreeFormReader::readLogical() {
  int c = unit_->peekByte();
  logical_ = c == 'T' || c == 't';
  // Only the first letter counts; the rest of the token is passed over.
  for (; !endsToken(c); c = unit_->peekByte()) consume(c);
  kind_ = ValueKind::kLogical;
}

inline int16_t FreeFormReader::int16Value() const {
  if (kind_ == ValueKind::kLogical) return logical_ ? -1 : 0;
  if (kind_ != ValueKind::kNumeric) unit_->fail(kConversionError);
  if (integerToken_) {
    std::optional<int64_t> value = plain_ ? plainInteger(plainValue_) : integerTokenValue(token_);
    if (!value || *value < INT16_MIN || *value > INT16_MAX) unit_->fail(kConversionError);
    return static_cast<int16_t>(*value);
  }
  // A real token is truncated toward zero and must then fit.
  std::optional<double> value =
      plain_ ? plainDecimalToDouble(plainValue_) : realTokenToDouble(token_);
  if (!value) unit_->fail(kConversionError);
  double whole = std::trunc(*value);
  if (!(whole >= INT16_MIN && whole <= INT16_MAX)) unit_->fail(kConversionError);
  return static_cast<int16_t>(whole);
}

inline float FreeFormReader::real32Value() const {
  if (kind_ == ValueKind::kLogical) return logical_ ? -1.0f : 0.0f;
  if (kind_ != ValueKind::kNumeric) unit_->fail(kConversionError);
  if (plain_) return plainDecimalToFloat(plainValue_);
  std::optional<float> value = realTokenToFloat(token_);
  if (!value) unit_->fail(kConversionError);
  return *value;
}

void FreeFormReader::storeText(std::span<char> field) const {
  // Only a repeated value can be numeric or logical here: a text value must be quoted after a
  // repeat count.
  if (kind_ != ValueKind::kQuoted && kind_ != ValueKind::kUnquoted) unit_->fail(kSyntaxError);
  assignText(field, {token_});
}

}  // namespace ari2xls
