// Fuzzes the free-form reader through the raw channel file: the whole input is the file.
//
// The low four bits of its first byte also pick the size of each read from the file system, and
// the last byte a line of blanks put in front of the file, which moves the values across the end
// of the unit's 64 KiB record window. For a file without any CR, bit 4 of the first byte has
// every LF written as CR LF. None of these changes what the file means: a blank line is skipped
// like no line at all, both line ends end a record alike, and how the bytes arrive is the unit's
// business. So the file is read twice, plainly and with these choices, and both must agree.
//
// A reading may end with a FatalIoError of the numbers free-form input raises; any other
// exception, a crash, undefined behaviour or a leak is a bug.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "datafiles/channel_tables.h"
#include "datafiles/raw_channel_file.h"
#include "fuzz_console.h"
#include "fuzz_file_system.h"
#include "input_sections.h"
#include "recordio/fatal_io_error.h"
#include "recordio/fixed_text.h"
#include "recordio/unit_table.h"

namespace ari2xls::fuzz {
namespace {

constexpr std::string_view kFullName = "d:\\data\\map\\abc.ari";
constexpr std::size_t kWindow = 64 * 1024;

// Read sizes, picked by the first byte: single bytes, odd sizes, and sizes at the window's edge.
constexpr std::size_t kWhole = FuzzFileSystem::kWholeFile;
constexpr std::size_t kChunks[] = {kWhole,      1,       2,           3,     5,    7,
                                   13,          64,      255,         1000,  4093, kWindow / 2,
                                   kWindow - 1, kWindow, kWindow + 1, 100000};

// Lengths of the line of blanks in front of the file, picked by the last byte: such that the
// file's first bytes land just before, at or just after the end of the first window. Most last
// bytes pick none: skipping 64 KiB of blanks one by one costs a thousand plain readings.
constexpr std::size_t kNoPadding = static_cast<std::size_t>(-1);
constexpr std::size_t kPaddings[] = {
    kWindow - 200, kWindow - 4, kWindow - 3, kWindow - 2, kWindow - 1, kWindow, kWindow + 1,
};
constexpr unsigned kPaddingSpread = 64;

std::size_t pickPadding(uint8_t last) {
  unsigned pick = last % kPaddingSpread;
  return pick < std::size(kPaddings) ? kPaddings[pick] : kNoPadding;
}

// What one reading leaves behind.
struct Outcome {
  HeaderWords header;
  float channels[2][kChannelCount] = {};
  bool failed = false;
  int16_t number = 0;
  std::optional<int32_t> unit;
  std::string fileName;
};

[[noreturn]] void bug(const char* what) {
  std::fprintf(stderr, "free_form_fuzzer: %s\n", what);
  std::abort();
}

// `file` with every LF written as CR LF.
std::string withCrLf(std::string_view file) {
  std::string out;
  out.reserve(file.size() * 2);
  for (char c : file) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The file read a second time over other values, as a data set does after the companion file:
// with what the first reading kept, and without. Both must give what converting the bytes gives.
void readAgain(UnitTable& units, std::string_view name, const RawChannelReading& first) {
  HeaderWords header;
  header.h1 = header.h2 = header.h3 = header.h4 = 77;
  ChannelTable channels;
  for (int channel = 1; channel <= kChannelCount; ++channel) {
    channels.at(channel, 1) = -5.0f;
    channels.at(channel, 2) = -6.0f;
  }
  HeaderWords convertedHeader = header;
  ChannelTable converted = channels;
  RawChannelReading kept = first;
  RawChannelReading none;
  try {
    readRawChannelFile(units, name, header, channels, kept);
    readRawChannelFile(units, name, convertedHeader, converted, none);
  } catch (const FatalIoError& error) {
    if (error.number == kNoMemory) return;
    bug("the file failed to read again where it read before");
  }
  bool same = header.h1 == convertedHeader.h1 && header.h2 == convertedHeader.h2 &&
              header.h3 == convertedHeader.h3 && header.h4 == convertedHeader.h4;
  for (int column = 1; column <= 2; ++column) {
    for (int channel = 1; channel <= kChannelCount; ++channel) {
      const float a = channels.at(channel, column);
      const float b = converted.at(channel, column);
      same = same && std::memcmp(&a, &b, sizeof a) == 0;
    }
  }
  if (!same) bug("reading the same bytes again gives other values than converting them");
}

Outcome readFile(std::string_view file, std::size_t chunk, std::size_t padding) {
  FuzzFileSystem files;
  files.readChunk = chunk;
  std::string& bytes = files.files[std::string(kFullName)];
  if (padding != kNoPadding) {
    bytes.assign(padding, ' ');
    bytes += '\n';
  }
  bytes.append(file);
  FuzzConsole console;
  UnitTable units(files, console);
  FixedText<33> name;
  name.assign(kFullName);

  Outcome outcome;
  ChannelTable channels;
  RawChannelReading last;
  try {
    readRawChannelFile(units, name.view(), outcome.header, channels, last);
  } catch (const FatalIoError& error) {
    outcome.failed = true;
    outcome.number = error.number;
    outcome.unit = error.unit;
    outcome.fileName = error.fileName;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "exception: %s\n", e.what());
    bug("the reading ended with an exception other than FatalIoError");
  } catch (...) {
    bug("the reading ended with an exception other than FatalIoError");
  }
  for (int column = 1; column <= 2; ++column) {
    for (int channel = 1; channel <= kChannelCount; ++channel) {
      outcome.channels[column - 1][channel - 1] = channels.at(channel, column);
    }
  }
  // A failed statement leaves its unit connected; the run's end would close it.
  units.closeAllUnits();
  if (files.openCount != 0) bug("a file was left open");
  if (!outcome.failed) readAgain(units, name.view(), last);
  return outcome;
}

void checkFailure(const Outcome& outcome) {
  if (!outcome.failed) return;
  switch (outcome.number) {
    case kEndOfFile:
    case kSyntaxError:
    case kConversionError:
    case kRecordTooLong:
    case kReadError:
      if (outcome.unit != 8 || outcome.fileName != kFullName) {
        bug("the diagnostic does not name unit 8 and its file");
      }
      return;
    case kNoMemory:
      return;
    default:
      std::fprintf(stderr, "diagnostic number %d\n", outcome.number);
      bug("the reading ended with a number free-form input does not raise");
  }
}

bool sameOutcome(const Outcome& a, const Outcome& b) {
  return a.header.h1 == b.header.h1 && a.header.h2 == b.header.h2 && a.header.h3 == b.header.h3 &&
         a.header.h4 == b.header.h4 &&
         std::memcmp(a.channels, b.channels, sizeof a.channels) == 0 && a.failed == b.failed &&
         a.number == b.number && a.unit == b.unit && a.fileName == b.fileName;
}

}  // namespace
}  // namespace ari2xls::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace ari2xls::fuzz;
  std::string_view file = inputText(data, size);
  std::size_t chunk = size > 0 ? kChunks[data[0] % std::size(kChunks)] : FuzzFileSystem::kWholeFile;
  std::size_t padding = size > 0 ? pickPadding(data[size - 1]) : kNoPadding;
  bool crLf = size > 0 && (data[0] & 0x10) != 0 && file.find('\r') == std::string_view::npos;

  Outcome plain = readFile(file, FuzzFileSystem::kWholeFile, kNoPadding);
  checkFailure(plain);
  if (chunk == FuzzFileSystem::kWholeFile && padding == kNoPadding && !crLf) return 0;
  std::string crLfFile;
  if (crLf) crLfFile = withCrLf(file);
  Outcome moved = readFile(crLf ? std::string_view(crLfFile) : file, chunk, padding);
  checkFailure(moved);
  if (!sameOutcome(plain, moved)) {
    std::fprintf(stderr, "read size %zu, blank line of %zu, CR LF %d: failed %d/%d number %d/%d\n",
                 chunk, padding == kNoPadding ? 0 : padding, crLf, plain.failed, moved.failed,
                 plain.number, moved.number);
    bug("the file reads differently when its bytes arrive otherwise");
  }
  return 0;
}
