/*
 * Cuts a descriptor's bytes into lines. readLine() loops over the buffered bytes, refills only
 * once they are used up, and gathers a line in pending_ through takeBufferedBytes(). A line that
 * outgrows the bound switches it to skipBufferedBytes(). All progress is kept in members, so one
 * line may span several refills and calls.
 */
#include "console/line_reader.h"

#include <cstring>

#include "console/read_input.h"

namespace ari2xls {

bool LineReader::takeBufferedBytes() {
  pendingStarted_ = true;
  const char* start = buffer_ + pos_;
  const void* lf = std::memchr(start, '\n', limit_ - pos_);
  std::size_t count = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - start)
                                    : limit_ - pos_;
  pos_ += count + (lf != nullptr ? 1 : 0);
  // One byte more than the bound may still be the CR that the LF drops.
  if (!tooLong_ && pending_.size() + count <= kMaxLineBytes + 1) {
    // A line of 65536 bytes and a CR puts 65537 bytes here; readLine() then drops the CR and the
    // line still fits.
    pending_.append(start, count);
  } else {
    tooLong_ = true;
    pending_.clear();
  }
  return lf != nullptr;
}

bool LineReader::skipBufferedBytes() {
  const char* start = buffer_ + pos_;
  const void* lf = std::memchr(start, '\n', limit_ - pos_);
  if (lf != nullptr) {
    pos_ += static_cast<std::size_t>(static_cast<const char*>(lf) - start) + 1;
    skipping_ = false;
    skippedBytes_ = 0;
    return true;
  }
  skippedBytes_ += limit_ - pos_;
  pos_ = limit_;
  return false;
}

bool LineReader::fillBuffer(ReadLineStatus* status, uint32_t* systemError) {
  std::ptrdiff_t count = readInput(fd_, buffer_, kBufferSize, systemError);
  if (count > 0) {
    pos_ = 0;
    limit_ = static_cast<std::size_t>(count);
    return true;
  }
  if (count == 0) {
    ended_ = true;
    *status = ReadLineStatus::kEndOfInput;
    return false;
  }
  *status = ReadLineStatus::kError;
  return false;
}

ReadLineStatus LineReader::readLine(std::string& line, uint32_t* systemError) {
  bool lineEnded = false;
  for (;;) {
    if (skipping_) {
      if (pos_ < limit_ && skipBufferedBytes()) continue;
      if (skippedBytes_ > kMaxLineBytes) {
        skippedBytes_ = 0;
        // skipping_ stays set, so the next call goes on passing over the same line.
        return ReadLineStatus::kTooLong;
      }
    } else if (pos_ < limit_) {
      if (takeBufferedBytes()) {
        lineEnded = true;
        break;
      }
      if (tooLong_) {
        // Reported now, before the rest of the line is even read: the line may never end.
        tooLong_ = false;
        pendingStarted_ = false;
        skipping_ = true;
        skippedBytes_ = 0;
        return ReadLineStatus::kTooLong;
      }
      continue;
    }
    if (ended_) {
      skipping_ = false;
      // A last line without LF is still delivered, and it keeps a final CR because lineEnded is
      // false.
      if (!pendingStarted_) return ReadLineStatus::kEndOfInput;
      break;
    }
    ReadLineStatus status;
    // The end of input goes round once more to the ended_ branch; an error returns with pending_
    // intact, so a later call resumes the line.
    if (!fillBuffer(&status, systemError) && status == ReadLineStatus::kError) return status;
  }
  if (lineEnded && !pending_.empty() && pending_.back() == '\r') pending_.pop_back();
  pendingStarted_ = false;
  if (tooLong_ || pending_.size() > kMaxLineBytes) {
    tooLong_ = false;
    pending_.clear();
    return ReadLineStatus::kTooLong;
  }
  line.swap(pending_);
  pending_.clear();
  return ReadLineStatus::kLine;
}

}  // namespace ari2xls
