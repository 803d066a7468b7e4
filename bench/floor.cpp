// The floor of the batch run: for each data set named on stdin, the files opened, read and
// written as the converter does, with precomputed bytes and no parsing. What the converter
// spends beyond this program is its own work: reading the values, reducing them, formatting the
// table, and the host's rules (the lookup under another letter case, the sharing locks).
//
// Per data set: the name prompt; the reading line, then for the raw channel file the open by its
// exact name, an fstat (the converter refuses a directory), one read of up to 64 KiB and the
// close; the same for the companion file (created when missing) and for the second reading; the
// header-words line; the table line, the table file's open (created when missing) and fstat, the
// first record, the cut, the other 32 records and the close; the continue prompt and the answer.
// With ARI2XLS_FLOOR_LOCKS=1 each open also takes the converter's sharing lock; with
// ARI2XLS_FLOOR_BLOCK_WRITES=1 the rows of a block go out in one write, as the converter writes
// them; with ARI2XLS_FLOOR_LOOKS=0 no open is followed by its fstat.
//
// The fair floor is this program with one thread, no locks, no looks and the rows of a block in
// one write: only the file calls the behaviour needs, in the converter's own shape. Each input
// opened, read once and closed; the table opened, its first record written, the cut, the other
// rows in five writes (a block's rows, the next block number line, ...), the close.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "console_line.h"
#include "table_writes.h"

namespace {

/// What one read asks for: the size of the converter's input window.
constexpr std::size_t kReadWindow = 64 * 1024;

constexpr std::string_view kHeaderWords = "    120     22      7   1500\n";
constexpr std::string_view kEndOfRun =
    "ari2xls_floor\nProgram Terminated with exit code 0\n"
    "Exit Window?\n[y/N]\n";

/// The table file's records with their line ends: a block number line and a row of six fields.
constexpr std::string_view kBlockLines[] = {"  1\r\n", "  2\r\n", "  3\r\n"};
constexpr std::string_view kRow = ari2xls::bench::kTableRow;
using ari2xls::bench::writeAll;

/// Lines of stdin through a 4 KiB buffer, as the console reads them.
class LineSource {
 public:
  /// The next line without its LF; false at the end of stdin.
  bool next(std::string& line) {
    line.clear();
    for (;;) {
      for (; pos_ < limit_; ++pos_) {
        if (buffer_[pos_] == '\n') {
          ++pos_;
          return true;
        }
        line += buffer_[pos_];
      }
      ssize_t n = ::read(STDIN_FILENO, buffer_, sizeof buffer_);
      if (n <= 0) return !line.empty();
      pos_ = 0;
      limit_ = static_cast<std::size_t>(n);
    }
  }

 private:
  char buffer_[4096];
  std::size_t pos_ = 0;
  std::size_t limit_ = 0;
};

/// Whether each open takes the sharing lock (ARI2XLS_FLOOR_LOCKS=1).
bool takeLocks = false;
/// Whether each open is followed by its fstat (not ARI2XLS_FLOOR_LOOKS=0).
bool takeLooks = true;

/// Opens a file by its exact name: the open, with takeLooks an fstat, and with takeLocks the lock
/// of the whole file.
int openFile(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) std::_Exit(1);
  if (takeLooks) {
    struct stat status;
    ::fstat(fd, &status);
  }
  if (takeLocks) {
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ::fcntl(fd, F_OFD_SETLK, &lock);
  }
  return fd;
}

/// One reading of a data-set file: the open, one read of a window, the close.
void readFile(const std::string& map, const std::string& name, int flags, char* window) {
  int fd = openFile(map + name, flags);
  if (::read(fd, window, kReadWindow) < 0) std::_Exit(1);
  ::close(fd);
}

/// Whether the rows of a block are written together, and the ten rows of a block.
bool blockWrites = false;
std::string blockRows;

/// The table file: the open, the 33 records with the cut after the first, the close.
void writeTable(const std::string& map, const std::string& name) {
  int fd = openFile(map + name, O_CREAT);
  off_t position = 0;
  for (std::string_view block : kBlockLines) {
    writeAll(fd, block);
    position += static_cast<off_t>(block.size());
    if (block == kBlockLines[0] && ::ftruncate(fd, position) != 0) std::_Exit(1);
    if (blockWrites) {
      writeAll(fd, blockRows);
    } else {
      for (int row = 0; row < 10; ++row) writeAll(fd, kRow);
    }
  }
  ::close(fd);
}

/// A DOS file name as the console line shows it, blank-padded to `width`.
std::string dosName(const std::string& name, std::size_t width) {
  std::string text = "d:\\data\\map\\" + name;
  text.resize(width, ' ');
  return text;
}

}  // namespace

int convert() {
  const char* drive = std::getenv("ARI2XLS_DRIVE_D");
  const std::string map = std::string(drive != nullptr ? drive : ".") + "/data/map/";
  static char window[kReadWindow];

  // The console's texts, precomputed: the loop below only makes the system calls.
  const std::string namePrompt = ari2xls::bench::consoleLine(ari2xls::kNamePrompt);
  const std::string continuePrompt = ari2xls::bench::consoleLine(ari2xls::kContinuePrompt);
  const std::string writingFile = " " + std::string(ari2xls::kWritingFile);
  for (std::string_view text : ari2xls::bench::kBannerTexts) {
    writeAll(STDOUT_FILENO, ari2xls::bench::consoleLine(text));
  }
  LineSource input;
  std::string base;
  std::string answer;
  for (;;) {
    writeAll(STDOUT_FILENO, namePrompt);
    if (!input.next(base)) return 1;
    const std::string ari = base + ".ari";
    const std::string se = base + ".se";
    const std::string xls = base + "ari.xls";

    writeAll(STDOUT_FILENO, " reading a file    :" + dosName(ari, 33) + "\n");
    readFile(map, ari, 0, window);
    writeAll(STDOUT_FILENO, " reading a file    :" + dosName(se, 32) + "\n");
    readFile(map, se, O_CREAT, window);
    writeAll(STDOUT_FILENO, " reading a file" + dosName(ari, 33) + "\n");
    readFile(map, ari, 0, window);
    writeAll(STDOUT_FILENO, kHeaderWords);

    writeAll(STDOUT_FILENO, writingFile + dosName(xls, 33) + "\n");
    writeTable(map, xls);

    writeAll(STDOUT_FILENO, continuePrompt);
    if (!input.next(answer) || answer.empty() || answer[0] == '0') break;
  }
  writeAll(STDERR_FILENO, kEndOfRun);
  // The end-of-run question: one more line, or the end of stdin.
  input.next(answer);
  return 0;
}

// With ARI2XLS_FLOOR_THREADS=2 the work runs on a second thread while the first waits, as in the
// converter, whose console keeps the main thread: in a process of two threads every read and
// write costs the kernel more (shared file table, position locks), whatever the work.
int main() {
  const char* locks = std::getenv("ARI2XLS_FLOOR_LOCKS");
  takeLocks = locks != nullptr && std::string_view(locks) == "1";
  const char* block = std::getenv("ARI2XLS_FLOOR_BLOCK_WRITES");
  blockWrites = block != nullptr && std::string_view(block) == "1";
  const char* looks = std::getenv("ARI2XLS_FLOOR_LOOKS");
  takeLooks = looks == nullptr || std::string_view(looks) != "0";
  for (int row = 0; row < 10; ++row) blockRows.append(kRow);
  const char* threads = std::getenv("ARI2XLS_FLOOR_THREADS");
  if (threads == nullptr || std::string_view(threads) != "2") return convert();
  int status = 0;
  std::thread worker([&status] { status = convert(); });
  worker.join();
  return status;
}
