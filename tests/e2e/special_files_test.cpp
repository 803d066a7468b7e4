// Data files that are not regular files: a FIFO is read to the end of what its writer gives and
// never waited on for ever, a socket or a link that leads to itself cannot be opened, a device or
// a directory is refused, and none of them is ever written. On Windows a name that is a device's
// (CON, NUL, COM1, ... with any extension) is refused before it is opened.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"
#include "e2e/message_boxes.h"

namespace e2e {
namespace {

/// The three data files of abc, by the unit they are opened on.
enum class DataFile { kRawChannel = 8, kCompanion = 9, kTable = 10 };

/// The host name of the data file.
std::string hostName(DataFile file) {
  switch (file) {
    case DataFile::kRawChannel:
      return "abc.ari";
    case DataFile::kCompanion:
      return "abc.se";
    case DataFile::kTable:
      return "abcari.xls";
  }
  return "";
}

/// stdout of a run of abc that fails at the first open or use of `file`.
std::string stdoutUpTo(DataFile file) {
  std::string out = bannerLines() + namePromptLine() + firstReadingLine("abc");
  if (file == DataFile::kRawChannel) return out;
  out += companionReadingLine("abc");
  if (file == DataFile::kCompanion) return out;
  return out + secondReadingLine("abc") + headerWordsLine(1, 22, 2, 3) + tableWritingLine("abc");
}

/// What the special file is.
enum class Kind { kFifo, kSocket, kDevice, kDirectory, kLinkLoop };

/// One data file of abc that is a special file, and the diagnostic it gives.
struct SpecialFile {
  std::string name;                           ///< test name suffix
  DataFile file;                              ///< which of the data files it is
  Kind kind;                                  ///< what it is
  int number;                                 ///< the diagnostic's number
  std::string message;                        ///< the diagnostic's text
  std::vector<std::string> systemMessages{};  ///< the first box's accepted texts, if any
};

/// Names the case in test output.
void PrintTo(const SpecialFile& c, std::ostream* os) { *os << c.name; }

/// A drive with the worked example as abc, one of whose files is replaced by a special file.
class SpecialFileTest : public E2eTest, public ::testing::WithParamInterface<SpecialFile> {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    writeDataSet("abc", set_);
  }
  void TearDown() override {
    if (socket_ >= 0) ::close(socket_);
    E2eTest::TearDown();
  }

  /// Replaces the data file with a special file of `kind`.
  void makeSpecial(DataFile file, Kind kind) {
    std::string path = mapPath(hostName(file));
    ::unlink(path.c_str());
    switch (kind) {
      case Kind::kFifo:
        ASSERT_EQ(mkfifo(path.c_str(), 0666), 0) << std::strerror(errno);
        break;
      case Kind::kSocket: {
        socket_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(socket_, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
            << std::strerror(errno);
        break;
      }
      case Kind::kDevice:
        // A device that reads as endless zeros, one that reads as empty, one that is full.
        ASSERT_EQ(symlink(file == DataFile::kRawChannel  ? "/dev/zero"
                          : file == DataFile::kCompanion ? "/dev/null"
                                                         : "/dev/full",
                          path.c_str()),
                  0);
        break;
      case Kind::kDirectory:
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        break;
      case Kind::kLinkLoop:
        ASSERT_EQ(symlink(hostName(file).c_str(), path.c_str()), 0);
        break;
    }
  }

  const DataSet set_ = workedExampleDataSet();
  int socket_ = -1;
};

TEST_P(SpecialFileTest, EndsTheRunWithoutWaitingOrWriting) {
  if (launchedOnWindows()) GTEST_SKIP() << "Windows has no FIFOs, sockets or POSIX device files";
  const SpecialFile& c = GetParam();
  makeSpecial(c.file, c.kind);
  const auto before = snapshotDrive();

  RunResult result = run("abc\n0\n");

  EXPECT_EQ(result.out, stdoutUpTo(c.file));
  std::string diagnostic = "kovan: severe (" + std::to_string(c.number) + "): " + c.message +
                           ", unit " + std::to_string(static_cast<int>(c.file)) +
                           ", file d:\\data\\map\\" + hostName(c.file);
  EXPECT_TRUE(
      showsFatalError(result.err, {.diagnostic = diagnostic, .systemMessages = c.systemMessages}));
  EXPECT_EQ(describeEnd(result), "exit 1");
  EXPECT_EQ(snapshotDrive(), before) << "nothing created or changed";
}

const char* const kEndOfFile = "end-of-file during read";
const char* const kDenied = "permission to access file denied";

INSTANTIATE_TEST_SUITE_P(
    Kinds, SpecialFileTest,
    ::testing::Values(
        // No writer: the FIFO is empty and ends at once.
        SpecialFile{"RawChannelFifoWithoutWriter", DataFile::kRawChannel, Kind::kFifo, 24,
                    kEndOfFile},
        SpecialFile{"CompanionFifoWithoutWriter", DataFile::kCompanion, Kind::kFifo, 24,
                    kEndOfFile},
        // Opened for reading only, since only regular files are written.
        SpecialFile{"TableFifo", DataFile::kTable, Kind::kFifo, 47, "write to READONLY file"},
        SpecialFile{"RawChannelSocket",
                    DataFile::kRawChannel,
                    Kind::kSocket,
                    30,
                    "open failure",
                    {std::strerror(ENXIO)}},
        SpecialFile{"TableSocket",
                    DataFile::kTable,
                    Kind::kSocket,
                    30,
                    "open failure",
                    {std::strerror(ENXIO)}},
        SpecialFile{"RawChannelDevice", DataFile::kRawChannel, Kind::kDevice, 9, kDenied},
        SpecialFile{"CompanionDevice", DataFile::kCompanion, Kind::kDevice, 9, kDenied},
        SpecialFile{"TableDevice", DataFile::kTable, Kind::kDevice, 9, kDenied},
        SpecialFile{"RawChannelDirectory", DataFile::kRawChannel, Kind::kDirectory, 9, kDenied},
        SpecialFile{"TableDirectory", DataFile::kTable, Kind::kDirectory, 9, kDenied},
        SpecialFile{"RawChannelLinkLoop",
                    DataFile::kRawChannel,
                    Kind::kLinkLoop,
                    30,
                    "open failure",
                    {std::strerror(ELOOP)}},
        SpecialFile{"TableLinkLoop",
                    DataFile::kTable,
                    Kind::kLinkLoop,
                    30,
                    "open failure",
                    {std::strerror(ELOOP)}}),
    [](const ::testing::TestParamInfo<SpecialFile>& info) { return info.param.name; });

/// A drive with the worked example as abc whose raw channel file is a FIFO, which the test holds
/// open for writing from before the start.
class FifoWriterTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    writeDataSet("abc", set_);
    ::unlink(mapPath("abc.ari").c_str());
    ASSERT_EQ(mkfifo(mapPath("abc.ari").c_str(), 0666), 0);
    writer_ = ::open(mapPath("abc.ari").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer_, 0);
  }
  void TearDown() override {
    closeWriter();
    E2eTest::TearDown();
  }

  /// Starts the converter with the dialogue's whole input, "abc" and "0", given and closed.
  std::unique_ptr<ChildProcess> startAbc() const {
    auto child = start();
    child->sendInput("abc\n0\n");
    child->closeInput();
    return child;
  }
  /// Closes the FIFO's writing end: the reader sees the end of the file.
  void closeWriter() {
    if (writer_ >= 0) ::close(writer_);
    writer_ = -1;
  }

  const DataSet set_ = workedExampleDataSet();
  const std::string text_ = set_.rawChannelFileText();  ///< the raw channel file's bytes
  int writer_ = -1;
};

TEST_F(FifoWriterTest, SlowWriterIsWaitedForAndItsBytesConvert) {
  if (launchedOnWindows()) GTEST_SKIP() << "Windows has no FIFOs, sockets or POSIX device files";
  // The test gives the raw channel file's bytes only once the converter announces each reading.
  auto child = startAbc();
  for (const std::string& line : {firstReadingLine("abc"), secondReadingLine("abc")}) {
    ASSERT_TRUE(child->waitForStdout(line, kRunTimeout)) << child->outSoFar();
    ASSERT_TRUE(child->stillRunningAfter(std::chrono::milliseconds(50)));
    ASSERT_EQ(::write(writer_, text_.data(), text_.size()), static_cast<ssize_t>(text_.size()));
  }
  RunResult result = child->finish();

  EXPECT_EQ(result.out, bannerLines() + cycleLines("abc", {1, 22, 2, 3}));
  EXPECT_EQ(result.err, endOfRunQuestion(0));
  EXPECT_EQ(describeEnd(result), "exit 0");
  EXPECT_EQ(readMapFile("abcari.xls"), set_.expectedTableFile());
}

TEST_F(FifoWriterTest, WriterThatLeavesEarlyIsTheEndOfTheFile) {
  if (launchedOnWindows()) GTEST_SKIP() << "Windows has no FIFOs, sockets or POSIX device files";
  // A writer that gives half the values and goes: the converter reads to the end and stops.
  auto child = startAbc();
  ASSERT_TRUE(child->waitForStdout(firstReadingLine("abc"), kRunTimeout));
  ASSERT_TRUE(child->stillRunningAfter(std::chrono::milliseconds(50)));
  ASSERT_EQ(::write(writer_, text_.data(), text_.size() / 2),
            static_cast<ssize_t>(text_.size() / 2));
  closeWriter();
  RunResult result = child->finish();

  EXPECT_EQ(result.out, stdoutUpTo(DataFile::kRawChannel));
  EXPECT_TRUE(showsFatalError(
      result.err, {.diagnostic = "kovan: severe (24): end-of-file during read, unit 8, file "
                                 "d:\\data\\map\\abc.ari"}));
  EXPECT_EQ(describeEnd(result), "exit 1");
}

/// A base name whose raw channel file's name is a Windows device's.
struct DeviceBase {
  std::string name;  ///< test name suffix
  std::string base;  ///< the base name typed
};

/// Names the case in test output.
void PrintTo(const DeviceBase& c, std::ostream* os) { *os << c.name; }

/// A drive with the worked example under a base name that Windows takes for a device.
class DeviceNameTest : public E2eTest, public ::testing::WithParamInterface<DeviceBase> {};

TEST_P(DeviceNameTest, IsRefusedAndNeverOpened) {
  if (!launchedOnWindows())
    GTEST_SKIP() << "device names are Windows's: elsewhere con.ari is a file like any other";
  const DeviceBase& c = GetParam();
  // The files are there as regular files: opening the name would reach the device instead (the
  // console, a serial line, a printer), so the converter must refuse it before any open.
  writeDataSet(c.base, workedExampleDataSet());
  const auto before = snapshotDrive();

  RunResult result = run(c.base + "\n0\n");

  EXPECT_EQ(result.out, bannerLines() + namePromptLine() + firstReadingLine(c.base));
  EXPECT_TRUE(showsFatalError(
      result.err, {.diagnostic = "kovan: severe (9): permission to access file denied, unit 8, "
                                 "file d:\\data\\map\\" +
                                 c.base + ".ari"}));
  EXPECT_EQ(describeEnd(result), "exit 1");
  EXPECT_EQ(snapshotDrive(), before) << "nothing created or changed";
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceNameTest,
                         ::testing::Values(DeviceBase{"Con", "con"}, DeviceBase{"Nul", "nul"},
                                           DeviceBase{"Com1", "com1"}, DeviceBase{"Aux", "aux"},
                                           DeviceBase{"Prn", "prn"}, DeviceBase{"Lpt9", "lpt9"},
                                           DeviceBase{"UpperCaseNul", "NUL"}),
                         [](const ::testing::TestParamInfo<DeviceBase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace e2e
