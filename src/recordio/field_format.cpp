#include "recordio/field_format.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "recordio/fatal_io_error.h"
#include "recordio/file_unit.h"
#include "recordio/unit_table.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ari2xls {
namespace {

using Kind = FieldElement::Kind;

/// An integer field of `width` positions, `repeat` of them in a row.
constexpr FieldElement integerField(int width, int repeat = 1) {
  return FieldElement{Kind::kInteger, width, repeat, {}, {}};
}
/// Literal text placed as it is.
constexpr FieldElement literalText(std::string_view bytes) {
  return FieldElement{Kind::kLiteral, 0, 1, bytes, {}};
}
/// The list `elements` taken `repeat` times in a row.
constexpr FieldElement group(int repeat, std::span<const FieldElement> elements) {
  return FieldElement{Kind::kGroup, 0, repeat, {}, elements};
}

// The three layouts of the program, as tables of elements.
//
//   BlockNumberLayout  I3                 positions 1-3
//   TableRowLayout     6 x (I10, TAB)     fields at 11k-10..11k-1, TABs at 11k, k = 1..6
//   CompanionLayout    4 x I5             positions 1-5, 6-10, 11-15, 16-20
constexpr FieldElement kBlockNumberElements[] = {integerField(3)};
constexpr FieldElement kTableCellElements[] = {integerField(10), literalText("\t")};
constexpr FieldElement kTableRowElements[] = {group(6, kTableCellElements)};
constexpr FieldElement kCompanionElements[] = {integerField(5, 4)};

/// The steps of one pass of `elements` laid out flat, or 0 where a literal is not one byte.
constexpr std::size_t flatStepCount(std::span<const FieldElement> elements) {
  std::size_t count = 0;
  for (const FieldElement& element : elements) {
    switch (element.kind) {
      case Kind::kInteger:
        count += static_cast<std::size_t>(element.repeat);
        break;
      case Kind::kLiteral:
        if (element.literal.size() != 1) return 0;
        ++count;
        break;
      case Kind::kGroup: {
        std::size_t inner = flatStepCount(element.elements);
        if (inner == 0) return 0;
        count += inner * static_cast<std::size_t>(element.repeat);
        break;
      }
    }
  }
  return count;
}

/// Appends the steps of one pass of `elements` to `steps` from `next` on; the index after them.
template <std::size_t N>
constexpr std::size_t appendFlatSteps(std::span<const FieldElement> elements,
                                      std::array<FieldStep, N>& steps, std::size_t next) {
  for (const FieldElement& element : elements) {
    switch (element.kind) {
      case Kind::kInteger:
        for (int i = 0; i < element.repeat; ++i) steps[next++] = FieldStep{element.width, '\0'};
        break;
      case Kind::kLiteral:
        steps[next++] = FieldStep{0, element.literal.front()};
        break;
      case Kind::kGroup:
        for (int i = 0; i < element.repeat; ++i)
          next = appendFlatSteps(element.elements, steps, next);
        break;
    }
  }
  return next;
}

/// The first pass of a layout laid out flat, with what FieldFormat says of it.
template <std::size_t N>
struct FlatRow {
  std::array<FieldStep, N> steps{};
  std::size_t fields = 0;
  std::size_t length = 0;
  std::size_t cellWidth = 0;
};

template <std::size_t N>
constexpr FlatRow<N> flatRow(std::span<const FieldElement> elements) {
  FlatRow<N> row;
  appendFlatSteps(elements, row.steps, 0);
  for (const FieldStep& step : row.steps) {
    row.fields += step.width > 0 ? 1 : 0;
    row.length += step.width > 0 ? static_cast<std::size_t>(step.width) : 1;
  }
  // Fields of one width, each followed by the same literal byte.
  bool uniform = N % 2 == 0;
  for (std::size_t i = 0; uniform && i < N; i += 2) {
    uniform = row.steps[i].width > 0 && row.steps[i].width == row.steps[0].width &&
              row.steps[i + 1].width == 0 && row.steps[i + 1].literal == row.steps[1].literal;
  }
  if (uniform) row.cellWidth = static_cast<std::size_t>(row.steps[0].width);
  return row;
}

constexpr auto kBlockNumberRow = flatRow<flatStepCount(kBlockNumberElements)>(kBlockNumberElements);
constexpr auto kTableRow = flatRow<flatStepCount(kTableRowElements)>(kTableRowElements);
constexpr auto kCompanionRow = flatRow<flatStepCount(kCompanionElements)>(kCompanionElements);
static_assert(kTableRow.fields == 6 && kTableRow.length == 66 && kTableRow.cellWidth == 10);

/// What a walk over a layout does at each element it reaches.
class FieldVisitor {
 public:
  /// An integer field of `width` positions that carries the next item.
  virtual void integerField(int width) = 0;
  /// A literal text element reached by the walk.
  virtual void literalText(std::string_view bytes) = 0;
  /// The layout ended with items left: the current record is complete and a further one starts.
  virtual void nextRecord() = 0;

 protected:
  ~FieldVisitor() = default;
};

/// The walk over a layout shared by reading and writing. Each integer field takes the next item;
/// once the items are used up, the walk goes on through literal text up to the next integer field
/// or the end of the layout, so that text closing the last field (a row's final TAB) is written.
/// Should the layout end while items remain, the walk starts again for a further record at the
/// last group that stands directly in the layout, or at its first element if it has none.
///
/// It is a template of the visitor's final type, so that the visitor's calls are made directly
/// and can be inlined into the walk.
template <typename Visitor>
class LayoutWalk {
 public:
  LayoutWalk(Visitor& visitor, std::size_t items) : visitor_(visitor), left_(items) {}

  void run(const FieldFormat& format) {
    std::size_t restart = 0;
    for (std::size_t i = 0; i < format.elements.size(); ++i) {
      if (format.elements[i].kind == Kind::kGroup) restart = i;
    }
    std::span<const FieldElement> pass = format.elements;
    for (;;) {
      std::size_t before = left_;
      if (!walk(pass)) return;
      // A pass that took no item would take none the next time either.
      if (left_ == 0 || left_ == before) return;
      visitor_.nextRecord();
      pass = format.elements.subspan(restart);
    }
  }

 private:
  // Walks `elements` in order; false once the walk has stopped at a field with no item left.
  bool walk(std::span<const FieldElement> elements) {
    for (const FieldElement& element : elements) {
      switch (element.kind) {
        case Kind::kInteger:
          for (int i = 0; i < element.repeat; ++i) {
            if (left_ == 0) return false;
            visitor_.integerField(element.width);
            --left_;
          }
          break;
        case Kind::kLiteral:
          visitor_.literalText(element.literal);
          break;
        case Kind::kGroup:
          for (int i = 0; i < element.repeat; ++i) {
            if (!walk(element.elements)) return false;
          }
          break;
      }
    }
    return true;
  }

  Visitor& visitor_;
  std::size_t left_;
};

// "00" to "99", the two digits of each number below 100.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The positions of the widest 16-bit value, -32768: every value fits a field this wide.
constexpr std::size_t kWidestValue = 6;

// The two digits of `n`, below 100, at `at`.
inline void placePair(char* at, unsigned n) { std::memcpy(at, &kDigitPairs[2 * n], 2); }

// Writes the digits of `magnitude` (at most 32768) and the sign of a negative value so that
// they end right before `end`: two digits at a time from the right, without a loop, since a
// 16-bit value has five digits at most.
inline void placeDigits(char* end, unsigned magnitude, bool negative) {
  char* p;
  if (magnitude < 10) {
    p = end - 1;
    *p = static_cast<char>('0' + magnitude);
  } else if (magnitude < 100) {
    p = end - 2;
    placePair(p, magnitude);
  } else {
    const unsigned high = magnitude / 100;  // below 328
    placePair(end - 2, magnitude % 100);
    if (high < 10) {
      p = end - 3;
      *p = static_cast<char>('0' + high);
    } else if (high < 100) {
      p = end - 4;
      placePair(p, high);
    } else {
      placePair(end - 4, high % 100);
      p = end - 5;
      *p = static_cast<char>('0' + high / 100);
    }
  }
  if (negative) p[-1] = '-';
}

/// Builds the record of a table row in place: `N` fields of width `W`, wide enough for every
/// 16-bit value, each followed by `literal`. The bytes built are those of the layout walk.
/// The values are `stride` elements apart.
template <std::size_t N, std::size_t W>
std::size_t buildUniformRow(char* at, const int16_t* values, std::ptrdiff_t stride, char literal) {
  static_assert(W >= kWidestValue && W <= 16, "no asterisks; two fixed blank fills a field");
  constexpr uint64_t kBlanks = 0x2020202020202020u;
  for (std::size_t i = 0; i < N; ++i) {
    // Two overlapping fixed-size blank fills cover the field.
    std::memcpy(at, &kBlanks, 8);
    std::memcpy(at + W - 8, &kBlanks, 8);
    const int value = values[static_cast<std::ptrdiff_t>(i) * stride];
    placeDigits(at + W, static_cast<unsigned>(value < 0 ? -value : value), value < 0);
    at[W] = literal;
    at += W + 1;
  }
  return N * (W + 1);
}

#if defined(__SSE2__)
/// The bytes from the fifth position on of the table fields (width 10, each followed by
/// `literal`) of the eight values in the lanes of `value`, eight bytes a field: lanes 0 and 1 in
/// the low and the high half of words[0], 2 and 3 in words[1], and so on. Every digit position
/// of all eight is found in one step.
inline void tableFieldsInLanes(__m128i value, char literal, __m128i (&words)[4]) {
  const __m128i negative = _mm_srai_epi16(value, 15);
  // The magnitude, unsigned: -32768 gives 32768.
  const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(value, negative), negative);
  // x / 10 is x * 0xCCCD / 2^19 for every unsigned 16-bit x.
  const __m128i tenth = _mm_set1_epi16(static_cast<int16_t>(0xCCCD));
  const __m128i ten = _mm_set1_epi16(10);
  const auto byTen = [&](__m128i x) { return _mm_srli_epi16(_mm_mulhi_epu16(x, tenth), 3); };
  const auto digit = [&](__m128i x, __m128i q) {
    return _mm_sub_epi16(x, _mm_mullo_epi16(q, ten));
  };
  const __m128i q1 = byTen(magnitude);
  const __m128i q2 = byTen(q1);
  const __m128i q3 = byTen(q2);
  const __m128i q4 = byTen(q3);  // at most 3: the fifth digit
  // Whether the value has a digit in position k (counted from the right, from 0): its quotient
  // by 10^k is not 0.
  const __m128i zero = _mm_setzero_si128();
  const __m128i has1 = _mm_cmpgt_epi16(q1, zero);
  const __m128i has2 = _mm_cmpgt_epi16(q2, zero);
  const __m128i has3 = _mm_cmpgt_epi16(q3, zero);
  const __m128i has4 = _mm_cmpgt_epi16(q4, zero);
  // A position holds its digit, else a blank; the first position without a digit holds the
  // minus sign of a negative value ('-' is a blank with the bits 0x0D set).
  const __m128i blank = _mm_set1_epi16(' ');
  const __m128i toDigit = _mm_set1_epi16('0' - ' ');
  const __m128i minus = _mm_and_si128(negative, _mm_set1_epi16('-' ^ ' '));
  const auto position = [&](__m128i d, __m128i has, __m128i hasBelow) {
    const __m128i shown = _mm_add_epi16(blank, _mm_and_si128(has, _mm_add_epi16(d, toDigit)));
    return _mm_or_si128(shown, _mm_and_si128(_mm_andnot_si128(has, hasBelow), minus));
  };
  const __m128i c0 = _mm_add_epi16(digit(magnitude, q1), _mm_set1_epi16('0'));
  const __m128i c1 = position(digit(q1, q2), has1, _mm_cmpeq_epi16(zero, zero));
  const __m128i c2 = position(digit(q2, q3), has2, has1);
  const __m128i c3 = position(digit(q3, q4), has3, has2);
  const __m128i c4 = position(q4, has4, has3);
  const __m128i c5 = _mm_or_si128(blank, _mm_and_si128(has4, minus));
  // Positions 5 to 12 of each field as two bytes a lane, then each lane's eight bytes together.
  const auto pair = [](__m128i low, __m128i high) {
    return _mm_or_si128(low, _mm_slli_epi16(high, 8));
  };
  const __m128i p0 = pair(c5, c4);
  const __m128i p1 = pair(c3, c2);
  const __m128i p2 = pair(c1, c0);
  const __m128i p3 =
      _mm_set1_epi16(static_cast<int16_t>(static_cast<unsigned char>(literal) | (' ' << 8)));
  const __m128i low01 = _mm_unpacklo_epi16(p0, p1);
  const __m128i high01 = _mm_unpackhi_epi16(p0, p1);
  const __m128i low23 = _mm_unpacklo_epi16(p2, p3);
  const __m128i high23 = _mm_unpackhi_epi16(p2, p3);
  words[0] = _mm_unpacklo_epi32(low01, low23);
  words[1] = _mm_unpackhi_epi32(low01, low23);
  words[2] = _mm_unpacklo_epi32(high01, high23);
  words[3] = _mm_unpackhi_epi32(high01, high23);
}

/// Builds `Count` fields of table rows at `at`: six fields of width 10 a row, each followed by
/// `literal`, the rows `RowStep` bytes apart; each field of a value `stride` elements after the
/// one before. Eight fields are built at once; 16 bytes from each field's start are written, so
/// the bytes between two rows are written again after, and kSlack bytes follow the last row.
/// The bytes built are those of buildUniformRow<6, 10>.
template <std::size_t Count, std::size_t RowStep>
void buildTableFieldsInLanes(char* at, const int16_t* values, std::ptrdiff_t stride, char literal) {
  constexpr std::size_t kRowFields = 6;
  constexpr std::size_t kFieldStep = 11;
  const __m128i blanks = _mm_set1_epi8(' ');
  // The fields First to First + 7 (as many of them as there are): the lanes and places are
  // constants, so that each field costs its two stores.
  const auto group = [&]<std::size_t First>(std::integral_constant<std::size_t, First>) {
    constexpr std::size_t kLanes = std::min<std::size_t>(8, Count - First);
    const auto take = [&](std::size_t lane) -> int16_t {
      return lane < kLanes ? values[static_cast<std::ptrdiff_t>(First + lane) * stride] : 0;
    };
    __m128i words[4];
    tableFieldsInLanes(
        _mm_setr_epi16(take(0), take(1), take(2), take(3), take(4), take(5), take(6), take(7)),
        literal, words);
    const auto place = [&]<std::size_t Lane>(std::integral_constant<std::size_t, Lane>) {
      if constexpr (Lane < kLanes) {
        constexpr std::size_t kField = First + Lane;
        char* const field = at + kField / kRowFields * RowStep + kField % kRowFields * kFieldStep;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(field), blanks);
        if constexpr (Lane % 2 == 0) {
          _mm_storel_epi64(reinterpret_cast<__m128i*>(field + 4), words[Lane / 2]);
        } else {
          // The high half moved down and stored as the low half: the field is not aligned for
          // a store of a double.
          _mm_storel_epi64(reinterpret_cast<__m128i*>(field + 4),
                           _mm_unpackhi_epi64(words[Lane / 2], words[Lane / 2]));
        }
      }
    };
    [&]<std::size_t... Lane>(std::index_sequence<Lane...>) {
      (place(std::integral_constant<std::size_t, Lane>{}), ...);
    }
    (std::make_index_sequence<8>{});
  };
  [&]<std::size_t... Group>(std::index_sequence<Group...>) {
    (group(std::integral_constant<std::size_t, 8 * Group>{}), ...);
  }
  (std::make_index_sequence<(Count + 7) / 8>{});
}
#endif

// The digits of a 16-bit value's magnitude, at most 32768.
std::size_t digitCount(unsigned magnitude) {
  return magnitude < 10      ? 1
         : magnitude < 100   ? 2
         : magnitude < 1000  ? 3
         : magnitude < 10000 ? 4
                             : 5;
}

// Bytes past the record's end that may be written before they are part of it.
constexpr std::size_t kSlack = FileUnit::kRecordSlack;

// Writes `value` into the `w` positions at `field`, which kSlack bytes follow.
void formatInteger(char* const field, std::size_t w, int16_t value) {
  unsigned magnitude = static_cast<unsigned>(value < 0 ? -value : value);
  if (w < kWidestValue && digitCount(magnitude) + (value < 0 ? 1 : 0) > w) {
    std::fill_n(field, w, '*');
    return;
  }
  if (w <= kSlack) {
    // One fixed-size fill covers a narrow field (and some of the slack after it).
    std::memset(field, ' ', kSlack);
  } else {
    std::fill_n(field, w, ' ');
  }
  placeDigits(field + w, magnitude, value < 0);
}

// The table's row: six fields of width 10, each with its TAB.
constexpr std::size_t kTableCells = 6;
constexpr std::size_t kTableCellWidth = 10;

/// Builds the record of the flat row of `format` at `at`, which kSlack bytes follow: one value a
/// field, the values `stride` elements apart from `values` on. The bytes built are those of the
/// layout walk.
void buildFlatRow(char* at, const FieldFormat& format, const int16_t* values,
                  std::ptrdiff_t stride) {
  if (format.rowCellWidth == kTableCellWidth && format.rowFields == kTableCells) {
    // The table's row, the record written most, without a step per position.
#if defined(__SSE2__)
    buildTableFieldsInLanes<kTableCells, 0>(at, values, stride, format.row[1].literal);
#else
    buildUniformRow<kTableCells, kTableCellWidth>(at, values, stride, format.row[1].literal);
#endif
    return;
  }
  for (const FieldStep& step : format.row) {
    if (step.width > 0) {
      const std::size_t w = static_cast<std::size_t>(step.width);
      formatInteger(at, w, *values);
      values += stride;
      at += w;
    } else {
      *at++ = step.literal;
    }
  }
}

/// Builds output records in place on their unit: each value right-justified in its field, a
/// minus sign directly before the first digit, no plus sign, at least one digit; w asterisks
/// when the digits do not fit.
class RecordBuilder final : public FieldVisitor {
 public:
  RecordBuilder(FileUnit& unit, std::span<const int16_t> values) : unit_(unit), values_(values) {}

  void integerField(int width) override {
    const std::size_t w = static_cast<std::size_t>(width);
    formatInteger(extend(w), w, values_[next_++]);
  }
  void literalText(std::string_view bytes) override {
    char* const at = extend(bytes.size());
    if (bytes.size() == 1) {
      *at = bytes.front();  // a row's TAB, the common literal, without a copy loop
    } else {
      std::copy(bytes.begin(), bytes.end(), at);
    }
  }
  void nextRecord() override { finishRecord(RecordFlush::kNow); }

  /// Builds the record of the flat row of `format`, one value a field.
  void writeRow(const FieldFormat& format) {
    buildFlatRow(extend(format.rowLength), format, values_.data() + next_, 1);
    next_ += format.rowFields;
  }

  /// Stores the record built so far; its length is the rightmost position filled.
  void finishRecord(RecordFlush flush) {
    unit_.writeBuiltRecord(length_, flush);
    length_ = 0;
  }

 private:
  // The next `n` bytes of the record, built on the unit after the bytes before them; kSlack
  // bytes after them may be written too.
  char* extend(std::size_t n) {
    char* at = unit_.recordRoom(length_ + n) + length_;
    length_ += n;
    return at;
  }

  FileUnit& unit_;
  std::span<const int16_t> values_;
  std::size_t next_ = 0;
  std::size_t length_ = 0;
};

/// The text of an integer field taken a byte at a time: blanks ignored, a sign before the
/// digits, a comma ending the field early. The bytes after a short record's end are blanks, so
/// the caller simply stops giving any.
class IntegerFieldText {
 public:
  enum class Step { kGoOn, kEnd, kRefused };

  /// Takes the field's next byte: whether the field goes on, ends with it, or is no integer.
  Step take(int c) {
    if (c == ',') return Step::kEnd;
    if (c == ' ') return Step::kGoOn;
    if ((c == '+' || c == '-') && !signSeen_ && !digitSeen_) {
      signSeen_ = true;
      negative_ = c == '-';
      return Step::kGoOn;
    }
    if (c < '0' || c > '9') return Step::kRefused;
    digitSeen_ = true;
    magnitude_ = magnitude_ * 10 + (c - '0');
    return magnitude_ > kMagnitudeLimit ? Step::kRefused : Step::kGoOn;
  }
  /// The field's value once its bytes are taken; false where it lies beyond 16 bits.
  bool value(int16_t& value) const {
    const int32_t result = negative_ ? -magnitude_ : magnitude_;
    if (result > INT16_MAX) return false;
    value = static_cast<int16_t>(result);
    return true;
  }

 private:
  static constexpr int32_t kMagnitudeLimit = 32768;
  bool signSeen_ = false;
  bool digitSeen_ = false;
  bool negative_ = false;
  int32_t magnitude_ = 0;
};

/// Takes input records apart: integer fields read with blanks ignored, a comma ending a field
/// early, a short record read as if filled up with blanks.
class RecordReader final : public FieldVisitor {
 public:
  RecordReader(FileUnit& unit, std::span<int16_t* const> items) : unit_(unit), items_(items) {}

  // Each item is stored as soon as its field is read, so items before a failing field keep
  // their new values.
  void integerField(int width) override { *items_[next_++] = readInteger(width); }
  // Literal text on input passes over the positions it occupies.
  void literalText(std::string_view bytes) override {
    for (std::size_t i = 0; i < bytes.size() && unit_.peekByte() != FileUnit::kEndOfRecord; ++i) {
      unit_.skipByte();
    }
  }
  void nextRecord() override { unit_.readRecord(); }

 private:
  // Reads the text of one field byte by byte, never more than `width` bytes of the record.
  int16_t readInteger(int width) {
    IntegerFieldText text;
    for (int taken = 0; taken < width; ++taken) {
      int c = unit_.peekByte();
      if (c == FileUnit::kEndOfRecord) break;  // the missing bytes count as blanks
      unit_.skipByte();
      const IntegerFieldText::Step step = text.take(c);
      if (step == IntegerFieldText::Step::kEnd) break;
      if (step == IntegerFieldText::Step::kRefused) unit_.fail(kConversionError);
    }
    int16_t value;
    if (!text.value(value)) unit_.fail(kConversionError);
    return value;
  }

  FileUnit& unit_;
  std::span<int16_t* const> items_;
  std::size_t next_ = 0;
};

/// Reads the integer field of `width` positions at `at` of `bytes`, the rest of a record, as
/// RecordReader::readInteger() reads it from the unit. Moves `at` past the bytes the field
/// takes; false, with `at` past the byte that cannot be read, where the text is no 16-bit
/// integer.
bool readIntegerInWindow(std::string_view bytes, std::size_t& at, int width, int16_t& value) {
  IntegerFieldText text;
  for (int taken = 0; taken < width && at < bytes.size(); ++taken) {
    const IntegerFieldText::Step step = text.take(static_cast<unsigned char>(bytes[at++]));
    if (step == IntegerFieldText::Step::kEnd) break;
    if (step == IntegerFieldText::Step::kRefused) return false;
  }
  return text.value(value);
}

/// Reads the flat row of `format` from the current record of `unit` into `items`, one a field,
/// as the layout walk does, where the record's end is in the unit's window: its bytes are taken
/// apart where they lie, without a call per byte. False, with nothing read, where it is not.
bool readRowInWindow(FileUnit& unit, const FieldFormat& format, std::span<int16_t* const> items) {
  if (!unit.recordEndsInWindow()) return false;
  const std::string_view bytes = unit.bufferedRecordBytes();
  std::size_t at = 0;
  std::size_t next = 0;
  for (const FieldStep& step : format.row) {
    if (step.width == 0) {
      // Literal text passes over the position it occupies.
      if (at < bytes.size()) ++at;
      continue;
    }
    // Each item is stored as soon as its field is read, so items before a failing field keep
    // their new values.
    if (!readIntegerInWindow(bytes, at, step.width, *items[next])) {
      unit.skipBytes(at);
      unit.fail(kConversionError);
    }
    ++next;
  }
  unit.skipBytes(at);
  return true;
}

}  // namespace

constinit const FieldFormat BlockNumberLayout{kBlockNumberElements, kBlockNumberRow.steps,
                                              kBlockNumberRow.fields, kBlockNumberRow.length,
                                              kBlockNumberRow.cellWidth};
constinit const FieldFormat TableRowLayout{kTableRowElements, kTableRow.steps, kTableRow.fields,
                                           kTableRow.length, kTableRow.cellWidth};
constinit const FieldFormat CompanionLayout{kCompanionElements, kCompanionRow.steps,
                                            kCompanionRow.fields, kCompanionRow.length,
                                            kCompanionRow.cellWidth};

void writeFieldRecord(UnitTable& units, int unit, const FieldFormat& format,
                      std::span<const int16_t> values, RecordFlush flush) {
  FileUnit& target = units.unit(unit);
  StatementHold hold(target);
  RecordBuilder builder(target, values);
  if (!format.row.empty() && values.size() == format.rowFields) {
    // A record that takes exactly the fields of a flat row, such as a table row.
    builder.writeRow(format);
  } else {
    LayoutWalk(builder, values.size()).run(format);
  }
  builder.finishRecord(flush);
}

void writeFieldRecords(UnitTable& units, int unit, const FieldFormat& format,
                       StridedItems<const int16_t> values, std::size_t perRecord,
                       RecordFlush flush) {
  if (perRecord == 0) perRecord = values.count;
  FileUnit& target = units.unit(unit);
  if (!format.row.empty() && perRecord == format.rowFields && values.count > 0 &&
      values.count % perRecord == 0 && target.takesBuiltRecords()) {
    // Every record built where the unit holds its records back, each with its line end, and
    // stored at once: one hold and one store for all of them.
    StatementHold hold(target);
    const std::size_t records = values.count / perRecord;
    const std::size_t length = format.rowLength + 2;
    char* at = target.recordRoom(records * length);
    const int16_t* value = values.first;
    const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(perRecord) * values.stride;
    std::size_t r = 0;
#if defined(__SSE2__)
    if (format.rowCellWidth == kTableCellWidth && format.rowFields == kTableCells) {
      // The table's blocks of ten rows, eight fields at once across the rows.
      constexpr std::size_t kBlockRows = 10;
      constexpr std::size_t kRowStep = kTableCells * (kTableCellWidth + 1) + 2;
      for (; r + kBlockRows <= records; r += kBlockRows) {
        buildTableFieldsInLanes<kBlockRows * kTableCells, kRowStep>(at, value, values.stride,
                                                                    format.row[1].literal);
        for (std::size_t row = 0; row < kBlockRows; ++row, at += length, value += step) {
          at[length - 2] = '\r';
          at[length - 1] = '\n';
        }
      }
    }
#endif
    for (; r < records; ++r, at += length, value += step) {
      buildFlatRow(at, format, value, values.stride);
      at[length - 2] = '\r';
      at[length - 1] = '\n';
    }
    target.writeBuiltRecords(records * length, flush);
    return;
  }
  // Otherwise statement by statement, as the callers would write them.
  std::vector<int16_t> record;
  for (std::size_t first = 0; first < values.count || first == 0; first += perRecord) {
    const std::size_t count = std::min(perRecord, values.count - first);
    record.resize(count);
    for (std::size_t i = 0; i < count; ++i) record[i] = values[first + i];
    const bool last = first + perRecord >= values.count;
    writeFieldRecord(units, unit, format, record, last ? flush : RecordFlush::kWithNext);
    if (last) break;
  }
}

void readFieldRecord(UnitTable& units, int unit, const FieldFormat& format,
                     std::span<int16_t* const> items) {
  FileUnit& source = units.unit(unit);
  StatementHold hold(source);
  source.readRecord();
  // A record that gives exactly the fields of a flat row, such as the companion file's first
  // line, where all of it has been read.
  if (!format.row.empty() && items.size() == format.rowFields &&
      readRowInWindow(source, format, items)) {
    return;
  }
  RecordReader reader(source, items);
  LayoutWalk(reader, items.size()).run(format);
}

}  // namespace ari2xls
