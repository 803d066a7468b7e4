#include "workbook/quiet_library_messages.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace ari2xls {
namespace {

/// Descriptor 2 led to a file of its own while alive, for reading what reached it.
class CapturedDescriptor2 {
 public:
  CapturedDescriptor2() {
    char name[] = "/tmp/ari2xls-stderr-XXXXXX";
    int fd = ::mkstemp(name);
    path_ = name;
    saved_ = ::dup(2);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~CapturedDescriptor2() {
    ::dup2(saved_, 2);
    ::close(saved_);
    ::unlink(path_.c_str());
  }
  CapturedDescriptor2(const CapturedDescriptor2&) = delete;
  CapturedDescriptor2& operator=(const CapturedDescriptor2&) = delete;

  /// Everything written to descriptor 2 so far.
  std::string text() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string path_;
  int saved_ = -1;
};

TEST(QuietLibraryMessagesTest, OnlyTheQuietThreadsWritesToTheStreamAreDropped) {
  CapturedDescriptor2 captured;
  {
    QuietLibraryMessages quiet;
    std::fprintf(stderr, "[ERROR] from the library\n");
    {
      QuietLibraryMessages nested;
      std::fputs("[ERROR] nested\n", stderr);
    }
    std::fputs("[ERROR] still quiet after the nested scope\n", stderr);
    // Another thread and the descriptor itself are not the library's: they pass.
    std::thread other([] { std::fputs("another thread\n", stderr); });
    other.join();
    ASSERT_EQ(::write(2, "descriptor 2\n", 13), 13);
  }
  std::fputs("after the scope\n", stderr);
  EXPECT_EQ(captured.text(), "another thread\ndescriptor 2\nafter the scope\n");
}

}  // namespace
}  // namespace ari2xls
