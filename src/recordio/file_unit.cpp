#include "recordio/file_unit.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "console/host_console.h"
#include "hostfs/host_file_system.h"
#include "recordio/fatal_io_error.h"
#include "recordio/fixed_text.h"
#include "recordio/unit_table.h"

namespace ari2xls {
namespace {

// Size of the input window of a file unit. Records longer than this pass through it in pieces.
constexpr std::size_t kWindowSize = 64 * 1024;

// The file names the console units record.
constexpr std::string_view kConsoleInputName = "CONIN$";
constexpr std::string_view kConsoleOutputName = "CONOUT$";

}  // namespace

FileUnit::FileUnit(int number, HostFileSystem& files, HostConsole& console, UnitTable* owner)
    : number_(number), files_(files), console_(console), owner_(owner) {}

void FileUnit::fail(int16_t number, uint32_t systemError) const {
  raiseFatalError(number, number_, fileName_, systemError);
}

void FileUnit::open(std::string_view name, OpenStatus status) {
  // The name is recorded before the file system is asked, so that a refused open names it too.
  fileName_ = files_.fullPathName(trimBlanksAndNuls(name));
  OpenMode mode = status == OpenStatus::kOld ? OpenMode::kExisting : OpenMode::kCreateIfMissing;
  OpenResult result = files_.open(fileName_, mode, OpenAccess::kReadWrite);
  bool readOnly = false;
  if (result.refusal == OpenRefusal::kAccessDenied) {
    // A write-protected file may still be read; writing it is refused at the first record. A
    // retry refused for want of access (or finding no file to read) is the permission refusal;
    // any other refusal, such as a lock another process holds, is reported as itself.
    result = files_.open(fileName_, mode, OpenAccess::kReadOnly);
    if (result.refusal == OpenRefusal::kAccessDenied || result.refusal == OpenRefusal::kNotFound) {
      fail(kPermissionDenied);
    }
    readOnly = result.refusal == OpenRefusal::kNone;
  }
  switch (result.refusal) {
    case OpenRefusal::kNone:
      break;
    case OpenRefusal::kNotFound:
      fail(kFileNotFound);
    case OpenRefusal::kAccessDenied:
      fail(kPermissionDenied);
    case OpenRefusal::kTooManyFiles:
      fail(kOpenFailure);
    case OpenRefusal::kInvalidDrive:
      fail(kNoSuchDevice);
    case OpenRefusal::kInvalidName:
      fail(kBadFileName);
    case OpenRefusal::kOther:
      fail(kOpenFailure, result.systemError);
  }
  handle_ = result.handle;
  readOnly_ = readOnly;
  outputLength_ = 0;
  cutPending_ = true;
  wrote_ = false;
  if (buffer_.size() < kWindowSize + kReadSlack) buffer_.resize(kWindowSize + kReadSlack);
  pos_ = limit_ = end_ = 0;
  sourceEnded_ = false;
  reads_ = 0;
  inRecord_ = false;
  lineEndFound_ = false;
  connected_ = true;
}

void FileUnit::connectConsole() {
  fileName_ = number_ == -3 ? kConsoleInputName : kConsoleOutputName;
  pos_ = limit_ = end_ = 0;
  inRecord_ = false;
  connected_ = true;
}

void FileUnit::close() {
  if (!connected_) return;
  connected_ = false;
  inRecord_ = false;
  if (isConsole()) return;
  // Records held back for a statement that never came are written before the file is let go.
  uint32_t error = 0;
  if (outputLength_ != 0) {
    error = files_.write(handle_, output_.data(), outputLength_);
    outputLength_ = 0;
  }
  uint32_t closeError = files_.close(handle_);
  handle_ = -1;
  if (error == 0) error = closeError;
  // Only a unit that was written can lose data on a failed close.
  if (error != 0 && wrote_) fail(kWriteError, error);
}

bool FileUnit::fill() {
  if (sourceEnded_) return false;
  if (pos_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    limit_ -= std::min(limit_, pos_);
    lineEnd_ -= std::min(lineEnd_, pos_);
    pos_ = 0;
  }
  ++reads_;
  long n = files_.read(handle_, buffer_.data() + end_, kWindowSize - end_);
  if (n < 0) fail(kReadError, static_cast<uint32_t>(-n));
  if (n == 0) {
    sourceEnded_ = true;
    return false;
  }
  end_ += static_cast<std::size_t>(n);
  return true;
}

void FileUnit::findRecordLimit() {
  const char* start = buffer_.data() + pos_;
  const void* lf = std::memchr(start, '\n', end_ - pos_);
  if (lf != nullptr) {
    lineEnd_ = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.data());
    limit_ = lineEnd_;
    if (limit_ > pos_ && buffer_[limit_ - 1] == '\r') --limit_;
    lineEndFound_ = true;
    return;
  }
  lineEndFound_ = false;
  limit_ = end_;
  // A CR at the end of the window may be the first half of a CR LF still to come.
  if (limit_ > pos_ && buffer_[limit_ - 1] == '\r' && !sourceEnded_) --limit_;
}

int FileUnit::peekSlow() {
  if (!inRecord_ || isConsole()) return kEndOfRecord;
  for (;;) {
    if (pos_ < limit_) return static_cast<unsigned char>(buffer_[pos_]);
    if (lineEndFound_) return kEndOfRecord;
    if (!fill() && pos_ == end_) return kEndOfRecord;
    findRecordLimit();
  }
}

void FileUnit::skipRestOfRecord() {
  // The line end found for the record is where it ends.
  if (lineEndFound_) {
    pos_ = lineEnd_ + 1;
    return;
  }
  for (;;) {
    const void* lf = std::memchr(buffer_.data() + pos_, '\n', end_ - pos_);
    if (lf != nullptr) {
      pos_ = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.data()) + 1;
      return;
    }
    pos_ = end_;
    if (!fill()) return;
  }
}

void FileUnit::readRecord() {
  if (!connected_) {
    if (!isConsole()) fail(kEndOfFile);
    connectConsole();
  }
  if (isConsole()) {
    std::string line;
    uint32_t error = 0;
    ReadLineStatus status;
    try {
      status = console_.readLine(line, &error);
    } catch (const std::bad_alloc&) {
      // The console could not hold the line: the record buffer cannot be enlarged.
      fail(kRecordTooLong);
    }
    switch (status) {
      case ReadLineStatus::kLine:
        break;
      case ReadLineStatus::kEndOfInput:
        fail(kEndOfFile);
      case ReadLineStatus::kError:
        fail(kReadError, error);
      case ReadLineStatus::kTooLong:
        fail(kRecordTooLong);
    }
    if (line.size() == 1 && line[0] == kEndMark) fail(kEndOfFile);
    try {
      buffer_.assign(line.begin(), line.end());
      buffer_.resize(line.size() + kReadSlack);
    } catch (const std::bad_alloc&) {
      fail(kRecordTooLong);
    }
    pos_ = 0;
    limit_ = end_ = line.size();
    lineEndFound_ = true;
    inRecord_ = true;
    return;
  }
  if (inRecord_) skipRestOfRecord();
  inRecord_ = false;
  while (end_ - pos_ < kEndMarkLookahead && fill()) {
  }
  if (pos_ == end_) fail(kEndOfFile);
  if (buffer_[pos_] == kEndMark) {
    std::size_t left = end_ - pos_;
    const char* p = buffer_.data() + pos_;
    if (left == 1 || p[1] == '\n' || (left >= 3 && p[1] == '\r' && p[2] == '\n')) {
      fail(kEndOfFile);
    }
  }
  inRecord_ = true;
  findRecordLimit();
}

void FileUnit::connectForWriting() {
  if (!isConsole()) fail(kWriteError);
  connectConsole();
}

void FileUnit::writeRecord(std::string_view bytes, RecordFlush flush) {
  if (!connected_) connectForWriting();
  if (isConsole()) {
    uint32_t error = console_.writeLine(bytes);
    if (error != 0) fail(kWriteError, error);
    return;
  }
  if (readOnly_) fail(kWriteToReadOnly);
  std::memcpy(recordRoom(bytes.size()), bytes.data(), bytes.size());
  storeRecord(bytes.size(), flush);
}

void FileUnit::writeBuiltRecord(std::size_t length, RecordFlush flush) {
  if (!connected_) connectForWriting();
  if (isConsole()) {
    uint32_t error = console_.writeLine(std::string_view(output_.data() + outputLength_, length));
    if (error != 0) fail(kWriteError, error);
    return;
  }
  if (readOnly_) fail(kWriteToReadOnly);
  storeRecord(length, flush);
}

void FileUnit::writeBuiltRecords(std::size_t length, RecordFlush flush) {
  // Past the first record nothing is left of storeRecord() but holding back or writing.
  outputLength_ += length;
  wrote_ = true;
  if (flush == RecordFlush::kWithNext) return;
  uint32_t error = files_.write(handle_, output_.data(), outputLength_);
  outputLength_ = 0;
  if (error != 0) failRewrite(error);
}

void FileUnit::growOutput(std::size_t n) {
  output_.resize(std::max(2 * output_.size(), outputLength_ + n + kRecordSlack + 2));
}

void FileUnit::storeRecord(std::size_t length, RecordFlush flush) {
  char* const end = output_.data() + outputLength_ + length;
  end[0] = '\r';
  end[1] = '\n';
  outputLength_ += length + 2;
  // From the first record on, the file's old content is lost until the connection is closed.
  if (cutPending_ && owner_ != nullptr) owner_->beginRewrite(*this);
  wrote_ = true;
  if (flush == RecordFlush::kWithNext && !cutPending_) return;
  // One write for the held records and this one: where the file system stops taking bytes, the
  // file holds what writing them one by one would have left, and this statement stands where
  // theirs did.
  uint32_t error = files_.write(handle_, output_.data(), outputLength_);
  outputLength_ = 0;
  if (error != 0) failRewrite(error);
  if (cutPending_) {
    // The first record of a connection cuts the file after it: nothing of an older, longer
    // file of the same name survives.
    error = files_.truncateAtPosition(handle_);
    if (error != 0) failRewrite(error);
    cutPending_ = false;
  }
}

void FileUnit::failRewrite(uint32_t systemError) {
  // The file cannot be completed any more: closing need not wait for it.
  if (owner_ != nullptr) owner_->endRewrite(*this);
  fail(kWriteError, systemError);
}

}  // namespace ari2xls
