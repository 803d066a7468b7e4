#ifndef ARI2XLS_RECORDIO_FILE_UNIT_H_
#define ARI2XLS_RECORDIO_FILE_UNIT_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ari2xls {

class HostConsole;
class HostFileSystem;
class UnitTable;

/// How an open treats a missing file: `old` refuses it, `unknown` creates it empty.
enum class OpenStatus { kOld, kUnknown };

/// When a record written to a file reaches the file system.
///  - kNow: before the statement ends, together with any records held back for it.
///  - kWithNext: the caller's next statement on the unit follows at once from the same place in
///    the program; the record may be held back and handed over with the next one. A failure to
///    write it is then met in that statement, which stands where this one stood: the run ends
///    with the same diagnostic, traceback and file content as if it had been written at once.
enum class RecordFlush { kNow, kWithNext };

/// A unit number connected to a file or to the console, moving whole records.
///
/// Input records are delivered byte by byte through peekByte()/skipByte() rather than as a whole
/// line, so that a record of any length is read through a fixed window: memory stays bounded by
/// the work, not by the file. A record ends at LF (a CR directly before it is dropped) or at the
/// end of the file; a record that is the single byte 0x1A is the end of the file.
///
/// Output records are stored as their bytes followed by CR LF on files, as one line on the console.
class FileUnit {
 public:
  /// peekByte() at the end of the current record.
  static constexpr int kEndOfRecord = -1;
  /// The lookahead needed to recognise a record that is the single byte 0x1A: 0x1A CR LF.
  static constexpr std::size_t kEndMarkLookahead = 3;
  /// The byte that, alone in a record, marks the end of the file.
  static constexpr char kEndMark = 0x1A;
  /// Bytes of the input buffer that may be read past the end of bufferedRecordBytes(), so that
  /// a reader can take several at once.
  static constexpr std::size_t kReadSlack = 8;

  /// A unit of `owner`, which is told when a file of it starts being rewritten (see
  /// UnitTable::closeAllUnits); without an owner nobody is told.
  FileUnit(int number, HostFileSystem& files, HostConsole& console, UnitTable* owner = nullptr);
  FileUnit(const FileUnit&) = delete;
  FileUnit& operator=(const FileUnit&) = delete;

  int number() const { return number_; }
  const std::string& fileName() const { return fileName_; }
  bool connected() const { return connected_; }
  bool held() const { return held_; }
  bool readOnly() const { return readOnly_; }
  bool isConsole() const { return number_ < 0; }

  /// Connects the unit to the file `name` (blank-padded) or ends the run.
  void open(std::string_view name, OpenStatus status);
  /// Ends the connection, keeping the file; does nothing when not connected.
  void close();

  /// Marks the unit as worked on by a statement; see StatementHold.
  void hold() { held_ = true; }
  void release() { held_ = false; }

  /// Starts the next record, passing over whatever is left of the current one. Ends the run
  /// with error 24 when the source has no record left.
  void readRecord();
  /// The next byte of the current record, or kEndOfRecord.
  int peekByte() {
    if (pos_ < limit_) return static_cast<unsigned char>(buffer_[pos_]);
    return peekSlow();
  }
  /// Consumes the byte peekByte() returned; only valid when that was not kEndOfRecord.
  void skipByte() { ++pos_; }
  /// The bytes of the current record already in the window, from the next one on. At least
  /// kReadSlack bytes after them may be read too; what they hold is unspecified.
  std::string_view bufferedRecordBytes() const {
    return std::string_view(buffer_.data() + pos_, limit_ > pos_ ? limit_ - pos_ : 0);
  }
  /// Whether the current record ends where bufferedRecordBytes() ends.
  bool recordEndsInWindow() const { return lineEndFound_ || (sourceEnded_ && limit_ == end_); }
  /// Consumes `n` bytes of bufferedRecordBytes().
  void skipBytes(std::size_t n) { pos_ += n; }
  /// Everything read from the file since it was connected, where it came in one read of the
  /// file system (so that the window holds all of it); nullopt after more reads or none.
  std::optional<std::string_view> bytesOfTheOneRead() const {
    if (isConsole() || reads_ != 1) return std::nullopt;
    return std::string_view(buffer_.data(), end_);
  }
  /// Whether readRecord() would find the next record of a file in the window, and so can
  /// neither read nor fail: the current record's line end is there, and at least as many bytes
  /// after it as tell whether the next record marks the file's end.
  bool nextRecordInWindow() const {
    return !isConsole() && inRecord_ && lineEndFound_ && end_ - lineEnd_ > kEndMarkLookahead &&
           buffer_[lineEnd_ + 1] != kEndMark;
  }
  /// Starts the next record as readRecord() does where nextRecordInWindow() holds, without
  /// its other cases; false, with nothing changed, where it does not hold.
  bool readRecordInWindow() {
    if (!nextRecordInWindow()) return false;
    pos_ = lineEnd_ + 1;
    findRecordLimit();
    return true;
  }

  /// Stores one record. The first record of a connection is always written at once, since the
  /// cut follows it.
  void writeRecord(std::string_view bytes, RecordFlush flush = RecordFlush::kNow);
  /// Bytes past the `n` asked of recordRoom() that may be written too.
  static constexpr std::size_t kRecordSlack = 16;
  /// The place where the next record may be built in place: `n` bytes and kRecordSlack more.
  /// What an earlier call returned moves, but the bytes built there come along. A record of a
  /// file is built behind the records held back for it, so that none of them is copied again.
  char* recordRoom(std::size_t n) {
    if (output_.size() - outputLength_ < n + kRecordSlack + 2) growOutput(n);
    return output_.data() + outputLength_;
  }
  /// Stores the first `length` bytes built at recordRoom() as one record, as writeRecord()
  /// stores its bytes.
  void writeBuiltRecord(std::size_t length, RecordFlush flush = RecordFlush::kNow);
  /// Whether several records may be built at recordRoom() at once and stored together by
  /// writeBuiltRecords(): the unit is connected to a file that may be written and has its first
  /// record, so that storing a record can do nothing but hold it back or write it.
  bool takesBuiltRecords() const {
    return connected_ && !isConsole() && !readOnly_ && !cutPending_;
  }
  /// Where takesBuiltRecords(): stores the first `length` bytes built at recordRoom(), whole
  /// records each already followed by its CR LF, as writeBuiltRecord() would store them one by
  /// one, the last with `flush` and every one before it with RecordFlush::kWithNext.
  void writeBuiltRecords(std::size_t length, RecordFlush flush);

  /// Ends the run with `number`, naming this unit and its file.
  [[noreturn]] void fail(int16_t number, uint32_t systemError = 0) const;

 private:
  /// Ends the run with error 38 for a failed write or cut of a file being rewritten.
  [[noreturn]] void failRewrite(uint32_t systemError);
  /// Makes recordRoom(n) fit in output_, keeping its bytes.
  void growOutput(std::size_t n);
  /// Connects the console unit on its first record, or ends the run for a file unit that is
  /// not connected.
  void connectForWriting();
  /// Stores the `length` bytes at the end of output_ as a record of the file.
  void storeRecord(std::size_t length, RecordFlush flush);
  void connectConsole();
  int peekSlow();
  void findRecordLimit();
  bool fill();
  void skipRestOfRecord();

  const int number_;
  HostFileSystem& files_;
  HostConsole& console_;
  UnitTable* const owner_;

  std::atomic<bool> connected_ = false;
  std::string fileName_;
  int handle_ = -1;
  bool readOnly_ = false;
  bool cutPending_ = false;
  bool wrote_ = false;
  std::atomic<bool> held_ = false;

  // Input window: bytes [pos_, end_) of buffer_ are read but not consumed; [pos_, limit_) are
  // known to belong to the current record.
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t limit_ = 0;
  std::size_t end_ = 0;
  bool sourceEnded_ = false;
  std::size_t reads_ = 0;  // reads of the file system since the file was connected
  bool inRecord_ = false;
  bool lineEndFound_ = false;  // the current record's line end lies at limit_
  std::size_t lineEnd_ = 0;    // with lineEndFound_, where its LF is

  // Its first outputLength_ bytes are the records held back for the next one, each with its
  // CR LF; the record being written is built after them. The rest is room, never shrunk, so
  // that writing a record allocates nothing once the first has been written.
  std::string output_;
  std::size_t outputLength_ = 0;
};

/// Holds a unit for the duration of one statement, so that closing all units passes over it.
class StatementHold {
 public:
  explicit StatementHold(FileUnit& unit) : unit_(unit) { unit_.hold(); }
  ~StatementHold() { unit_.release(); }
  StatementHold(const StatementHold&) = delete;
  StatementHold& operator=(const StatementHold&) = delete;

 private:
  FileUnit& unit_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_FILE_UNIT_H_
