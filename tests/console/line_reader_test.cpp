/*
 * Feeds LineReader from files, pipes and an endless input and checks the status and text of each
 * readLine call. The file cases write their bytes with InputFile, drain the descriptor through
 * readAll or readOutcomes and compare the whole list, so a lost or extra line shows as well as a
 * wrong one. The pipe and endless cases call the reader directly, because there the order of
 * writes, reads and closes matters. The descriptors stay the tests' own to close.
 */
#include "console/line_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/temp_directory.h"
#include "support/test_streams.h"

namespace ari2xls {
namespace {

// A file holding `bytes`, opened for reading.
class InputFile {
 public:
  explicit InputFile(const std::string& bytes) {
    const std::string path = directory_ / "input";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is opened for reading.
    std::ofstream(path, std::ios::binary) << bytes;
    fd_ = testing::openForReading(path);
    EXPECT_GE(fd_, 0);
  }
  // Members are destroyed after this body, so the descriptor is closed before directory_ goes.
  ~InputFile() { testing::closeDescriptor(fd_); }
  int fd() const { return fd_; }

 private:
  testing::TempDirectory directory_;
  int fd_ = -1;
};

// Every line the reader delivers until the end of the input.
std::vector<std::string> readAll(int fd) {
  LineReader reader(fd);
  std::vector<std::string> lines;
  std::string line;
  // Any status but kLine ends the loop, and the check after it calls the reader once more past the
  // end.
  uint32_t error = 0;
  while (reader.readLine(line, &error) == ReadLineStatus::kLine) lines.push_back(line);
  // The end stays the end.
  EXPECT_EQ(reader.readLine(line, &error), ReadLineStatus::kEndOfInput);
  return lines;
}

// In the test of the length bound, an entry "<too long>" in lines stands for a kTooLong status,
// not for text.
struct LineCase {
  const char* name;
  std::string input;
  std::vector<std::string> lines;
};

TEST(LineReaderTest, SplitsLines) {
  const std::string longLine(10000, 'x');
  // The NUL case gives its lengths, 4 and 3, since a string made from the bare literal would stop
  // after "a".
  const LineCase cases[] = {
      {"empty input", "", {}},
      {"LF", "abc\n1\n", {"abc", "1"}},
      {"CR LF", "abc\r\n\r\n0\r\n", {"abc", "", "0"}},
      {"last line without LF", "abc\ndef", {"abc", "def"}},
      {"lone CR kept", "a\rb\nc\r", {"a\rb", "c\r"}},
      {"only CR dropped", "a\r\r\n", {"a\r"}},
      {"empty lines", "\n\n", {"", ""}},
      {"line longer than the buffer", longLine + "\r\nend", {longLine, "end"}},
      {"NUL bytes kept", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a file of its own, as reading moves the descriptor's position to the end.
    InputFile file(c.input);
    EXPECT_EQ(readAll(file.fd()), c.lines);
  }
}

// Every outcome until the end of the input: the line, or "<too long>".
std::vector<std::string> readOutcomes(int fd) {
  LineReader reader(fd);
  std::vector<std::string> outcomes;
  std::string line;
  uint32_t error = 0;
  for (ReadLineStatus status;
       (status = reader.readLine(line, &error)) != ReadLineStatus::kEndOfInput;) {
    // The limit of 100 turns a reader that never reports the end into a failure instead of a hang;
    // the longest list expected here has three entries.
    if (status == ReadLineStatus::kError || outcomes.size() > 100) {
      ADD_FAILURE() << "read failed or never ended";
      break;
    }
    outcomes.push_back(status == ReadLineStatus::kTooLong ? "<too long>" : line);
  }
  return outcomes;
}

TEST(LineReaderTest, LinesBeyondTheBoundAreTooLongAndPassedOver) {
  constexpr std::size_t kMax = LineReader::kMaxLineBytes;
  static_assert(kMax >= 64 * 1024);
  const std::string longest(kMax, 'x');
  const std::string tooLong = longest + "y";
  // The bound counts the text without its line end: kMax bytes followed by CR LF are still a line,
  // and one byte more is not.
  const LineCase cases[] = {
      {"the longest line", longest + "\nend\n", {longest, "end"}},
      {"the longest line with CR LF", longest + "\r\nend", {longest, "end"}},
      {"the longest last line without LF", longest, {longest}},
      {"one byte more", tooLong + "\nend\n", {"<too long>", "end"}},
      {"one byte more, CR LF", tooLong + "\r\nend\n", {"<too long>", "end"}},
      {"one byte more at the end", tooLong, {"<too long>"}},
      // The rest of the line is passed over; each further bound's worth is reported again.
      {"three bounds long",
       std::string(3 * kMax + 10, 'x') + "\ny\n",
       {"<too long>", "<too long>", "y"}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    InputFile file(c.input);
    EXPECT_EQ(readOutcomes(file.fd()), c.lines);
  }
}

TEST(LineReaderTest, AnEndlessLineIsReportedAgainAndAgainWithoutWaitingForItsEnd) {
  int fd = testing::openEndlessInput();
  ASSERT_GE(fd, 0);
  LineReader reader(fd);
  std::string line;
  uint32_t error = 0;
  // A reader that looked for the LF before returning would hang here.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(reader.readLine(line, &error), ReadLineStatus::kTooLong);
  testing::closeDescriptor(fd);
}

TEST(LineReaderTest, CrLfSplitAcrossReadsFromAPipe) {
  int fds[2];
  ASSERT_TRUE(testing::makePipe(fds));
  LineReader reader(fds[0]);
  std::string line;
  uint32_t error = 0;
  // Each write arrives as a read of its own: the CR ends one read, the LF starts the next.
  ASSERT_TRUE(testing::writeBytes(fds[1], "abc\r"));
  ASSERT_TRUE(testing::writeBytes(fds[1], "\nde"));
  EXPECT_EQ(reader.readLine(line, &error), ReadLineStatus::kLine);
  EXPECT_EQ(line, "abc");
  // The "de" sent behind the first LF belongs to the second line and must survive the first call,
  // to come out joined as "def".
  ASSERT_TRUE(testing::writeBytes(fds[1], "f\n"));
  // A pipe reports its end only once its writing end is closed; left open, the last readLine would
  // block.
  testing::closeDescriptor(fds[1]);
  EXPECT_EQ(reader.readLine(line, &error), ReadLineStatus::kLine);
  EXPECT_EQ(line, "def");
  EXPECT_EQ(reader.readLine(line, &error), ReadLineStatus::kEndOfInput);
  testing::closeDescriptor(fds[0]);
}

TEST(LineReaderTest, FailedReadReportsTheSystemError) {
  int fds[2];
  ASSERT_TRUE(testing::makePipe(fds));
  // The write end cannot be read.
  LineReader reader(fds[1]);
  std::string line;
  uint32_t error = 0;
  EXPECT_EQ(reader.readLine(line, &error), ReadLineStatus::kError);
  EXPECT_EQ(error, testing::readOfWritingEndError());
  testing::closeDescriptor(fds[0]);
  testing::closeDescriptor(fds[1]);
}

}  // namespace
}  // namespace ari2xls
