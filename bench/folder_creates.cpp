// The kernel's share of a batch that makes new tables in one folder: THREADS threads create
// COUNT files between them in FOLDER, each file as the converter makes a new table (its name
// looked up first where LOOKUP is 1, then created exclusively, cut after its first record,
// 2,055 bytes in six writes, the close), and nothing else. Prints the seconds taken and the files a
// second. What five threads gain over one here is all the batch can gain in one folder: every
// lookup of a name the folder does not hold and every create take the kernel's lock of that folder.
//
//   ari2xls_folder_creates FOLDER COUNT THREADS LOOKUP

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "table_writes.h"

namespace {

/// A table file's records: the block number line, then ten rows of six fields, three times.
constexpr std::string_view kBlockLine = "  1\r\n";
constexpr std::string_view kRow = ari2xls::bench::kTableRow;
using ari2xls::bench::writeAll;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s FOLDER COUNT THREADS LOOKUP\n", argv[0]);
    return 2;
  }
  const int folder = ::open(argv[1], O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return 1;
  const long count = std::atol(argv[2]);
  const int threads = std::atoi(argv[3]);
  const bool lookup = std::string_view(argv[4]) == "1";
  std::string rows;
  for (int row = 0; row < 10; ++row) rows.append(kRow);

  std::atomic<long> next{0};
  auto work = [&] {
    for (long i = next++; i < count; i = next++) {
      char name[32];
      std::snprintf(name, sizeof name, "s%05ldari.xls", i + 1);
      struct stat status;
      if (lookup && ::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0) std::_Exit(1);
      int fd = ::openat(folder, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) std::_Exit(1);
      for (int block = 0; block < 3; ++block) {
        writeAll(fd, kBlockLine);
        // The converter cuts the file after its first record.
        if (block == 0 && ::ftruncate(fd, static_cast<off_t>(kBlockLine.size())) != 0) {
          std::_Exit(1);
        }
        writeAll(fd, rows);
      }
      ::close(fd);
    }
  };
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.3f s, %.0f files/s\n", seconds, static_cast<double>(count) / seconds);
  return 0;
}
