#include "console/win32_terminal_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "console/win32_console_text.h"
#include "console/win32_output_stream.h"
#include "console/win32_process_exit.h"
#include "console/win32_stream_handle.h"
#include "console/win32_terminal_facts.h"
#include "console/write_all.h"

namespace ari2xls {
namespace {

// "データ" in code page 932.
const std::string kDataCp932 = "\x83\x66\x81\x5b\x83\x5e";

// A console whose stdin, stdout and stderr are pipes of the C runtime held by the test.
class Win32TerminalConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int* p : {input_, output_, error_}) ASSERT_EQ(_pipe(p, 1 << 16, _O_BINARY), 0);
  }
  void TearDown() override {
    for (int* p : {input_, output_, error_}) {
      for (int i = 0; i < 2; ++i) {
        if (p[i] >= 0) _close(p[i]);
      }
    }
  }

  TerminalConsole& console(const char* programPath = "ari2xls") {
    TerminalConsoleSetup setup;
    setup.programPath = programPath;
    setup.hostCodeset = "UTF-8";
    setup.inputFd = input_[0];
    setup.outputFd = output_[1];
    setup.errorFd = error_[1];
    console_ = std::make_unique<TerminalConsole>(setup);
    return *console_;
  }

  void type(const std::string& bytes) {
    ASSERT_EQ(_write(input_[1], bytes.data(), static_cast<unsigned>(bytes.size())),
              static_cast<int>(bytes.size()));
  }
  void endInput() {
    _close(input_[1]);
    input_[1] = -1;
  }
  // What was written to the pipe `p` so far; its writing end is closed first.
  static std::string drain(int* p) {
    _close(p[1]);
    p[1] = -1;
    std::string bytes;
    char chunk[4096];
    int count;
    while ((count = _read(p[0], chunk, sizeof chunk)) > 0) bytes.append(chunk, count);
    return bytes;
  }

  int input_[2] = {-1, -1};
  int output_[2] = {-1, -1};
  int error_[2] = {-1, -1};
  std::unique_ptr<TerminalConsole> console_;
};

TEST_F(Win32TerminalConsoleTest, RedirectedStreamsCarryTheProgramsBytes) {
  TerminalConsole& c = console();
  // No CR added, and code page 932 unchanged whatever the host set is called.
  EXPECT_EQ(c.writeLine("a\nb"), 0u);
  EXPECT_EQ(c.writeLine(kDataCp932 + "\xff"), 0u);
  c.showMessageBox("Orvane run-time error ", "severe (29)\r\nline");
  c.showHostPath("d:\\data\\map\\abc.ari", "Z:\\lab\\data\\map\\abc.ari");
  EXPECT_EQ(drain(output_), "a\nb\n" + kDataCp932 + "\xff\n");
  EXPECT_EQ(drain(error_),
            "Orvane run-time error \nsevere (29)\nline\n[OK]\n"
            "ari2xls: d:\\data\\map\\abc.ari is Z:\\lab\\data\\map\\abc.ari\n");
}

TEST_F(Win32TerminalConsoleTest, RedirectedInputIsReadAsBytes) {
  TerminalConsole& c = console();
  // A box returns at once: a pipe has nobody to press Enter, and its lines are the dialogue's.
  c.showMessageBox("caption", "text");
  // Ctrl-Z ends the input only when typed on a console; in a pipe it is a byte like any other.
  type("abc\r\n\x1a\n" + kDataCp932 + "\r\nlast");
  endInput();
  std::string line;
  uint32_t error = 0;
  for (std::string expected :
       {std::string("abc"), std::string("\x1a"), kDataCp932, std::string("last")}) {
    ASSERT_EQ(c.readLine(line, &error), ReadLineStatus::kLine);
    EXPECT_EQ(line, expected);
  }
  EXPECT_EQ(c.readLine(line, &error), ReadLineStatus::kEndOfInput);
}

TEST_F(Win32TerminalConsoleTest, ProgramNameIsTheBaseNameOfAWindowsPath) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"C:\\Program Files\\ari2xls\\ari2xls.exe", "ari2xls"},
      {"d:/tools/conv.EXE", "conv"},
      {"e:run7.exe", "run7"},
      {"ari2xls", "ari2xls"},
      {"", "Marlow"},
  };
  for (const auto& c : cases) EXPECT_EQ(console(c.path).programName(), c.name) << c.path;
}

TEST_F(Win32TerminalConsoleTest, PipesAreNoConsole) {
  Win32TerminalFacts facts(output_[1]);
  EXPECT_FALSE(facts.isTerminal());
  EXPECT_EQ(facts.columns(), 0u);
  // Nothing on Windows stops a process for writing, so a bar may always be drawn.
  EXPECT_TRUE(facts.inForeground());
  EXPECT_TRUE(facts.passesBackgroundOutput());
  Win32OutputStream stream(output_[1]);
  EXPECT_EQ(stream.write("x\ny"), 0u);
  EXPECT_EQ(drain(output_), "x\ny");
  // A closed stream fails with the system's code, never with success.
  EXPECT_NE(writeAll(error_[1] + 100, "lost"), 0u);
}

TEST(Win32ConsoleTextTest, TypedTextBecomesCodePage932) {
  const struct {
    std::wstring typed;
    std::string expected;
  } cases[] = {
      {L"abc\r\n", "abc\r\n"},
      {L"\u30c7\u30fc\u30bf", kDataCp932},
      // "é" has no code page 932 form and its best fit "e" would be another character; "😀"
      // is two UTF-16 units and one character: one '?' each.
      {L"caf\u00e9", "caf?"},
      {L"a\U0001F600b", "a?b"},
      {L"\\~", "\\~"},
      {L"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(typedCodePage932Of(c.typed), c.expected);
  EXPECT_EQ(consoleTextOf(kDataCp932 + "\\"), L"\u30c7\u30fc\u30bf\\");
}

TEST(Win32ConsoleTextTest, ControlSequencesAreLeftOutForAnOldConsole) {
  const struct {
    std::wstring text;
    std::wstring shown;
  } cases[] = {
      // The progress bar's line: back to its start, the bar, the rest of the line erased.
      {L"\r[####    ] 4/8\x1b[K", L"\r[####    ] 4/8"},
      {L"\r\x1b[Kdone\n", L"\rdone\n"},
      {L"a\x1b[1;31mb\x1b[0mc", L"abc"},
      // An escape that starts no sequence, and one cut off at the end, are no characters either
      // way: the lone one stays, the cut one goes.
      {L"a\x1bb", L"a\x1bb"},
      {L"a\x1b[12", L"a"},
      {L"[K]", L"[K]"},
  };
  for (const auto& c : cases) EXPECT_EQ(withoutControlSequences(c.text), c.shown);
}

// --- Whole console processes --------------------------------------------------------------
// Each case runs in a child process of this test program, which the parent starts with
// ARI2XLS_CONSOLE_CASE naming it; the child's stdin and stdout are pipes held by the parent.

constexpr const char* kCaseVariable = "ARI2XLS_CONSOLE_CASE";
// Written by the child before its console starts: what follows is the console's.
constexpr const char* kChildStart = "<child>";
constexpr const char* kClosed = "<closed>";

// A control event as the system delivers it: on a thread of its own, while the program goes on.
void deliverEvent(unsigned long event) {
  std::thread([event] {
    if (!TerminalConsole::takeControlEvent(event)) exitProcessNow(98);
  }).detach();
}

[[noreturn]] void waitForever() {
  for (;;) Sleep(INFINITE);
}

// The exit status of a child that could not have a console for a control event of the system.
constexpr uint32_t kNoConsoleStatus = 96;

struct ProcessCase {
  const char* name;
  std::string typed;
  std::function<void(TerminalConsole&)> program;
  uint32_t status;
  std::string output;  // after kChildStart
};

const ProcessCase kProcessCases[] = {
    {"closed after a fatal error", "",
     [](TerminalConsole& c) {
       c.markRunEnded(1);
       c.closeConsole();
     },
     1, kClosed},
    {"program returns after a normal end, its output bytes unchanged", "",
     [](TerminalConsole& c) {
       c.writeLine("a\nb");
       Win32OutputStream(1).write("c\nd");
       c.markRunEnded(0);
     },
     0, std::string("a\nb\nc\nd") + kClosed},
    {"kept open until the end of stdin", "a\nb\nc",
     [](TerminalConsole& c) {
       c.markRunEnded(1);
       c.keepOpen();
     },
     1, kClosed},
    {"question at the end of stdin closes", "",
     [](TerminalConsole& c) {
       c.markRunEnded(0);
       c.askYesNo("ari2xls", "Exit Window?");
       exitProcessNow(99);
     },
     0, std::string("ari2xls\nExit Window?\n[y/N]\n") + kClosed},
    {"program runs out of memory", "", [](TerminalConsole&) { throw std::bad_alloc(); }, 1,
     kClosed},
    {"Ctrl-C while running", "",
     [](TerminalConsole&) {
       deliverEvent(CTRL_C_EVENT);
       waitForever();
     },
     kConsoleClosedStatus, kClosed},
    {"Ctrl-Break while running", "",
     [](TerminalConsole&) {
       deliverEvent(CTRL_BREAK_EVENT);
       waitForever();
     },
     kConsoleClosedStatus, kClosed},
    {"window closed while running", "",
     [](TerminalConsole&) {
       deliverEvent(CTRL_CLOSE_EVENT);
       waitForever();
     },
     kConsoleClosedStatus, kClosed},
    {"log-off after a normal end", "",
     [](TerminalConsole& c) {
       c.markRunEnded(0);
       deliverEvent(CTRL_LOGOFF_EVENT);
       waitForever();
     },
     0, kClosed},
    {"shutdown after a fatal error", "",
     [](TerminalConsole& c) {
       c.markRunEnded(1);
       deliverEvent(CTRL_SHUTDOWN_EVENT);
       waitForever();
     },
     1, kClosed},
};

// Ctrl-Break sent by the system to the console the child shares or makes.
const ProcessCase kSystemEventCase = {
    "Ctrl-Break from the system", "",
    [](TerminalConsole&) {
      if (GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0) == 0) {
        if (AllocConsole() == 0 || GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0) == 0)
          exitProcessNow(kNoConsoleStatus);
      }
      waitForever();
    },
    kConsoleClosedStatus, kClosed};

// The child's part: runs the case its variable names, and never returns.
TEST(Win32TerminalConsoleChild, Run) {
  const char* name = std::getenv(kCaseVariable);
  if (name == nullptr) GTEST_SKIP() << "run by Win32TerminalConsoleProcessTest in a child process";
  const ProcessCase* chosen = nullptr;
  for (const ProcessCase& c : kProcessCases) {
    if (c.name == std::string(name)) chosen = &c;
  }
  if (kSystemEventCase.name == std::string(name)) chosen = &kSystemEventCase;
  if (chosen != nullptr) {
    const ProcessCase& c = *chosen;
    writeAll(1, kChildStart);
    TerminalConsoleSetup setup;
    setup.programPath = "ari2xls";
    TerminalConsole console(setup);
    console.run([&] { c.program(console); }, [] { writeAll(1, kClosed); });
  }
  exitProcessNow(97);
}

// A pipe whose one end a child inherits.
struct ChildPipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  bool open(bool childReads) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    if (CreatePipe(&read, &write, &inherited, 1 << 16) == 0) return false;
    return SetHandleInformation(childReads ? write : read, HANDLE_FLAG_INHERIT, 0) != 0;
  }
  void close(HANDLE& handle) {
    if (handle != nullptr) CloseHandle(handle);
    handle = nullptr;
  }
  ~ChildPipe() {
    close(read);
    close(write);
  }
};

// Runs `c` in a child process: its exit status, and in *output what its console wrote.
uint32_t runConsoleProcess(const ProcessCase& c, std::string* output) {
  wchar_t self[MAX_PATH];
  if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return 0xFFFFFFFF;
  std::wstring command = L"\"" + std::wstring(self) +
                         L"\" --gtest_filter=Win32TerminalConsoleChild.Run --gtest_brief=1";
  ChildPipe input, stdoutPipe;
  if (!input.open(true) || !stdoutPipe.open(false)) return 0xFFFFFFFF;
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = input.read;
  start.hStdOutput = stdoutPipe.write;
  start.hStdError = stdoutPipe.write;
  PROCESS_INFORMATION process{};
  _putenv_s(kCaseVariable, c.name);
  BOOL started = CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                &start, &process);
  _putenv_s(kCaseVariable, "");
  if (started == 0) return 0xFFFFFFFF;
  input.close(input.read);
  stdoutPipe.close(stdoutPipe.write);
  DWORD written = 0;
  WriteFile(input.write, c.typed.data(), static_cast<DWORD>(c.typed.size()), &written, nullptr);
  input.close(input.write);
  std::string bytes;
  char chunk[4096];
  DWORD count = 0;
  while (ReadFile(stdoutPipe.read, chunk, sizeof chunk, &count, nullptr) != 0 && count > 0)
    bytes.append(chunk, count);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::size_t start_ = bytes.find(kChildStart);
  *output = start_ == std::string::npos ? "(no start): " + bytes
                                        : bytes.substr(start_ + std::string(kChildStart).size());
  return status;
}

TEST(Win32TerminalConsoleProcessTest, ClosingEndsTheProcessWithTheRightStatus) {
  for (const ProcessCase& c : kProcessCases) {
    SCOPED_TRACE(c.name);
    std::string output;
    EXPECT_EQ(runConsoleProcess(c, &output), c.status);
    EXPECT_EQ(output, c.output);
  }
}

TEST(Win32TerminalConsoleProcessTest, ASystemControlEventTakesTheClosePath) {
  std::string output;
  uint32_t status = runConsoleProcess(kSystemEventCase, &output);
  if (status == kNoConsoleStatus)
    GTEST_SKIP() << "no console to send the event to (a child of a test without one, under Wine)";
  EXPECT_EQ(status, kSystemEventCase.status);
  EXPECT_EQ(output, kSystemEventCase.output);
}

}  // namespace
}  // namespace ari2xls
