/*
 * Runs a TerminalConsole in forked child processes and checks how each one ends: by exit status or
 * by signal, and with the close handler called. One pipe feeds the child's stdin, a second carries
 * its ready byte, a third shows that the close handler ran, and a fourth takes the console's
 * output, which is not compared. Each ProcessCase goes through runConsoleProcess, and the tests
 * decode the wait status it returns.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <new>
#include <string>
#include <thread>

#include "console/posix_terminal_console.h"

namespace ari2xls {
namespace {

// One console process: the program's steps, what stdin holds, and what the parent does once
// the program reports that it is ready.
struct ProcessCase {
  const char* name;
  std::string typed;
  // `ready` is the writing end of the ready pipe. A program that is to get a signal must write to
  // it, since the parent sends the signal only after reading that byte.
  std::function<void(TerminalConsole&, int ready)> program;
  int sendSignal;  // 0: none
  bool exits;      // true: exits with `status`; false: dies of `status`
  int status;
};

void reportReady(int ready) { (void)!::write(ready, "r", 1); }

// pause returns after each handled signal, so the loop keeps the program from ever returning on
// its own.
[[noreturn]] void waitForever(int ready) {
  reportReady(ready);
  for (;;) ::pause();
}

// Runs the case in a child process; returns its wait status, and in *closed whether the close
// handler ran.
int runConsoleProcess(const ProcessCase& c, bool* closed) {
  // The pipes are made before the fork so that both processes hold them; each then closes the ends
  // it does not use.
  int input[2], ready[2], handler[2], output[2];
  if (::pipe(input) != 0 || ::pipe(ready) != 0 || ::pipe(handler) != 0 || ::pipe(output) != 0) {
    ADD_FAILURE() << "pipe";
    return -1;
  }
  pid_t child = ::fork();
  // The child has to close its own copy of input[1] as well: while a writing end is open, reads on
  // stdin never reach the end of input that some cases rely on.
  if (child == 0) {
    ::close(input[1]);
    ::close(ready[0]);
    ::close(handler[0]);
    ::close(output[0]);
    TerminalConsoleSetup setup;
    setup.programPath = "ari2xls";
    setup.hostCodeset = "ANSI_X3.4-1968";
    setup.inputFd = input[0];
    setup.outputFd = output[1];
    setup.errorFd = output[1];
    TerminalConsole console(setup);
    // run has to end the process itself: this branch has no exit of its own.
    console.run([&] { c.program(console, ready[1]); }, [&] { (void)!::write(handler[1], "c", 1); });
  }
  ::close(input[0]);
  ::close(ready[1]);
  ::close(handler[1]);
  ::close(output[1]);
  (void)!::write(input[1], c.typed.data(), c.typed.size());
  ::close(input[1]);
  // The ready byte fixes the order. In the SIGHUP case markRunEnded(0) has run before the signal
  // is sent. If the child ends without reporting, read returns 0 and nothing is sent.
  if (c.sendSignal != 0) {
    char byte;
    if (::read(ready[0], &byte, 1) == 1) ::kill(child, c.sendSignal);
  }
  int status = -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Polling with WNOHANG lets the parent give up on a hung child after 20 seconds; the waitpid
  // after SIGKILL then reaps it.
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      ADD_FAILURE() << "the console process did not end";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Read only once the child is reaped: no writing end is open by then, so read gives 'c' or end
  // of file at once instead of blocking.
  char byte = 0;
  *closed = ::read(handler[0], &byte, 1) == 1 && byte == 'c';
  ::close(ready[0]);
  ::close(handler[0]);
  ::close(output[0]);
  return status;
}

TEST(TerminalConsoleProcessTest, ClosingEndsTheProcessWithTheRightStatus) {
  const ProcessCase cases[] = {
      {"closed after a fatal error", "",
       [](TerminalConsole& c, int) {
         c.markRunEnded(1);
         c.closeConsole();
       },
       0, true, 1},
      {"program returns after a normal end", "", [](TerminalConsole& c, int) { c.markRunEnded(0); },
       0, true, 0},
      {"kept open until the end of stdin", "a\nb\nc",
       [](TerminalConsole& c, int) {
         c.markRunEnded(1);
         c.keepOpen();
       },
       0, true, 1},
      {"question at the end of stdin closes", "",
       [](TerminalConsole& c, int) {
         c.markRunEnded(0);
         c.askYesNo("ari2xls", "Exit Window?");
         // Reached only if the question returns; status 99 then fails the check against 0.
         _exit(99);
       },
       0, true, 0},
      // A failure the program cannot even report must not end the process through terminate.
      {"program runs out of memory", "", [](TerminalConsole&, int) { throw std::bad_alloc(); }, 0,
       true, 1},
      {"SIGTERM while running", "", [](TerminalConsole&, int ready) { waitForever(ready); },
       SIGTERM, false, SIGTERM},
      {"SIGINT while running", "", [](TerminalConsole&, int ready) { waitForever(ready); }, SIGINT,
       false, SIGINT},
      {"SIGHUP after a normal end", "",
       [](TerminalConsole& c, int ready) {
         // With the run marked as ended, the case expects an exit with the marked status 0, not a
         // death by SIGHUP.
         c.markRunEnded(0);
         waitForever(ready);
       },
       SIGHUP, true, 0},
      {"SIGTERM while kept open", "",
       [](TerminalConsole& c, int ready) {
         c.markRunEnded(1);
         reportReady(ready);
         c.keepOpen();
       },
       SIGTERM, true, 1},
  };
  for (const ProcessCase& c : cases) {
    SCOPED_TRACE(c.name);
    bool closed = false;
    int status = runConsoleProcess(c, &closed);
    // Deaths by signal count too: the close handler must run before the process goes.
    EXPECT_TRUE(closed);
    if (c.exits) {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), c.status);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), c.status);
    }
  }
}

// The child sends itself the wake signal before it reports ready, so SIGTERM comes later. SIGTERM
// must still be what the process dies of.
TEST(TerminalConsoleProcessTest, AStrayWakeSignalDoesNotClose) {
  ProcessCase c{"stray wake signal",
                "",
                [](TerminalConsole&, int ready) {
                  // The parent's wake signal is pending before the real one arrives.
                  ::kill(::getpid(), TerminalConsole::kWakeSignal);
                  waitForever(ready);
                },
                SIGTERM,
                false,
                SIGTERM};
  bool closed = false;
  int status = runConsoleProcess(c, &closed);
  EXPECT_TRUE(closed);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

}  // namespace
}  // namespace ari2xls
