/*
 * Checks TerminalConsole's input, output and messages inside the test process, with pipes in place
 * of stdin, stdout and stderr. A test types bytes into the input pipe, calls the console, and
 * compares what it returns or what drain finds in the output and error pipes. Texts on the
 * program's side are in code page 932 and those on the host's side follow the codeset passed to
 * console(), so the two sides of one check often differ in bytes.
 */
#include "console/posix_terminal_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

namespace ari2xls {
namespace {

// "Orvane run-time error " and a diagnostic as the record layer builds them.
constexpr const char* kCaption = "Orvane run-time error ";
// Mixes one CR LF with bare LFs and already ends in LF; the message box must show LFs only and add
// no blank line.
constexpr const char* kDiagnostic =
    "kovan: severe (29): file not found, unit 8, file d:\\data\\map\\abc.ari\r\n"
    "Image              PC        Routine            Line        Source             \n"
    "ari2xls            0040A1B2  main               Unknown     Unknown\n";
// "Marlow を終了しますか?" in code page 932 and in UTF-8.
const std::string kQuestionCp932 =
    "Marlow \x82\xf0\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x82\xa9?";
const std::string kQuestionUtf8 =
    "Marlow \xe3\x82\x92\xe7\xb5\x82\xe4\xba\x86\xe3\x81\x97\xe3\x81\xbe\xe3\x81\x99\xe3\x81\x8b?";

// A console whose stdin, stdout and stderr are pipes held by the test.
class TerminalConsoleTest : public ::testing::Test {
 protected:
  // The reading ends of output and error are made non-blocking so that drain can stop at an empty
  // pipe while the writing ends are still open.
  void SetUp() override {
    ASSERT_EQ(::pipe(input_), 0);
    ASSERT_EQ(::pipe(output_), 0);
    ASSERT_EQ(::pipe(error_), 0);
    ::fcntl(output_[0], F_SETFL, O_NONBLOCK);
    ::fcntl(error_[0], F_SETFL, O_NONBLOCK);
  }
  // An end holding -1 was never opened or was closed by the test itself, and is skipped so that no
  // descriptor is closed twice.
  void TearDown() override {
    for (int* p : {input_, output_, error_}) {
      for (int i = 0; i < 2; ++i) {
        if (p[i] >= 0) ::close(p[i]);
      }
    }
  }

  // Replaces the console of an earlier call, so a reference returned before dangles. Old and new
  // consoles use the same pipes.
  TerminalConsole& console(const char* codeset = "UTF-8") {
    TerminalConsoleSetup setup;
    setup.programPath = "/usr/local/bin/ari2xls";
    setup.hostCodeset = codeset;
    setup.inputFd = input_[0];
    setup.outputFd = output_[1];
    setup.errorFd = error_[1];
    console_ = std::make_unique<TerminalConsole>(setup);
    return *console_;
  }

  // Nothing reads while this writes, so the bytes must fit in the pipe's buffer or the test
  // blocks.
  void type(const std::string& bytes) {
    ASSERT_EQ(::write(input_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void endInput() {
    ::close(input_[1]);
    // Keeps TearDown from closing the descriptor again.
    input_[1] = -1;
  }

  // Ends at end of file or at the error an empty non-blocking pipe gives. Reading removes the
  // bytes, so each call shows only what was written since the last one.
  static std::string drain(int fd) {
    std::string bytes;
    char chunk[4096];
    ssize_t count;
    while ((count = ::read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, count);
    return bytes;
  }
  std::string shownOutput() { return drain(output_[0]); }
  std::string shownErrors() { return drain(error_[0]); }

  int input_[2] = {-1, -1};
  int output_[2] = {-1, -1};
  int error_[2] = {-1, -1};
  // Destroyed with the fixture, after TearDown has closed the pipes.
  std::unique_ptr<TerminalConsole> console_;
};

TEST_F(TerminalConsoleTest, WriteLineConvertsAndEndsWithLf) {
  TerminalConsole& utf8 = console("UTF-8");
  EXPECT_EQ(utf8.writeLine(kQuestionCp932), 0u);
  EXPECT_EQ(utf8.writeLine(""), 0u);
  EXPECT_EQ(shownOutput(), kQuestionUtf8 + "\n\n");

  // With an ASCII locale the converter's own bytes come out.
  TerminalConsole& ascii = console("ANSI_X3.4-1968");
  EXPECT_EQ(ascii.writeLine(kQuestionCp932 + "\xff"), 0u);
  EXPECT_EQ(shownOutput(), kQuestionCp932 + "\xff\n");
}

TEST_F(TerminalConsoleTest, WriteLineReportsAClosedPipe) {
  TerminalConsole& c = console();
  ::close(output_[0]);
  output_[0] = -1;
  // Writing to a pipe without a reader raises SIGPIPE, which by default would kill the whole test
  // program. Ignored, it leaves write to fail with EPIPE. The former handling is put back for
  // later tests.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  EXPECT_EQ(c.writeLine("abc"), static_cast<uint32_t>(EPIPE));
  ::sigaction(SIGPIPE, &previous, nullptr);
}

TEST_F(TerminalConsoleTest, ReadLineConvertsTypedInput) {
  TerminalConsole& c = console();
  // "にある" typed in UTF-8, then an ASCII line ending in CR LF, then a last line without LF.
  type("\xe3\x81\xab\xe3\x81\x82\xe3\x82\x8b\nd:\\x\r\n1");
  // Without the end of input the last "1", which has no LF, would never count as a line.
  endInput();
  std::string line;
  uint32_t error = 0;
  ASSERT_EQ(c.readLine(line, &error), ReadLineStatus::kLine);
  // Three characters of three UTF-8 bytes each become three of two bytes: 9 bytes typed, 6 read.
  EXPECT_EQ(line, "\x82\xc9\x82\xa0\x82\xe9");
  ASSERT_EQ(c.readLine(line, &error), ReadLineStatus::kLine);
  EXPECT_EQ(line, "d:\\x");
  ASSERT_EQ(c.readLine(line, &error), ReadLineStatus::kLine);
  EXPECT_EQ(line, "1");
  EXPECT_EQ(c.readLine(line, &error), ReadLineStatus::kEndOfInput);
}

TEST_F(TerminalConsoleTest, MessageBoxLayoutOnStderr) {
  // CR LF becomes LF, and a line end is added only where the text lacks one: "one\r\ntwo\r\n"
  // shows as "one\ntwo\n", while an empty text still gives one blank line.
  const struct {
    std::string text;
    std::string shownText;
  } cases[] = {
      {kDiagnostic,
       "kovan: severe (29): file not found, unit 8, file d:\\data\\map\\abc.ari\n"
       "Image              PC        Routine            Line        Source             \n"
       "ari2xls            0040A1B2  main               Unknown     Unknown\n"},
      {"kovan: No such file or directory", "kovan: No such file or directory\n"},
      {"one\r\ntwo\r\n", "one\ntwo\n"},
      {"", "\n"},
      {kQuestionCp932, kQuestionUtf8 + "\n"},
  };
  TerminalConsole& c = console();
  for (const auto& box : cases) {
    c.showMessageBox(kCaption, box.text);
    EXPECT_EQ(shownErrors(), std::string(kCaption) + "\n" + box.shownText + "[OK]\n");
  }
  EXPECT_EQ(shownOutput(), "");
}

TEST_F(TerminalConsoleTest, OkBoxLeavesPipedInputForTheDialogue) {
  TerminalConsole& c = console();
  type("abc\n");
  // Had the box read from stdin, "abc" would be gone and the readLine below would wait for input
  // that never comes.
  c.showMessageBox(kCaption, "text\n");
  std::string line;
  uint32_t error = 0;
  ASSERT_EQ(c.readLine(line, &error), ReadLineStatus::kLine);
  EXPECT_EQ(line, "abc");
}

TEST_F(TerminalConsoleTest, QuestionLayoutAndAnswers) {
  const struct {
    const char* typed;
    bool yes;
  } cases[] = {{"y\n", true},  {"YES\r\n", true}, {"Yes", true},  {"\n", false},
               {"n\n", false}, {"yess\n", false}, {"1\n", false}, {"no\r\n", false}};
  for (const auto& answer : cases) {
    SCOPED_TRACE(answer.typed);
    TerminalConsole& c = console();
    type(answer.typed);
    // The leading LF ends the answer "Yes", which has none. After "y\n" it forms an empty line
    // instead, which the loop below passes over on its way to "next".
    type("\nnext\n");
    EXPECT_EQ(c.askYesNo("ari2xls", "Program Terminated with exit code 1\n" + kQuestionCp932),
              answer.yes);
    EXPECT_EQ(shownErrors(),
              "ari2xls\nProgram Terminated with exit code 1\n" + kQuestionUtf8 + "\n[y/N]\n");
    // The question reads its one line and no more.
    std::string line;
    uint32_t error = 0;
    do {
      ASSERT_EQ(c.readLine(line, &error), ReadLineStatus::kLine);
    } while (line != "next");
  }
}

TEST_F(TerminalConsoleTest, NamesAndSystemErrors) {
  TerminalConsole& c = console();
  EXPECT_EQ(c.programName(), "ari2xls");
  EXPECT_FALSE(c.usesJapaneseTexts());
  EXPECT_EQ(c.describeSystemError(ENOENT), std::strerror(ENOENT));
  EXPECT_EQ(c.describeSystemError(ENOSPC), std::strerror(ENOSPC));
  // Codes the system has no description for.
  EXPECT_EQ(c.describeSystemError(99999), "");
  // The largest code, which is -1 when converted to int.
  EXPECT_EQ(c.describeSystemError(0xffffffffu), "");
}

}  // namespace
}  // namespace ari2xls
