// A signal that closes the console while a table file is being written takes effect once that
// table is complete: a batch of table rewrites, interrupted at random moments, leaves every table
// file either as it was or as the new table, never cut.

#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/data_set.h"
#include "e2e/e2e_harness.h"
#include "e2e/expected_console.h"

namespace e2e {
namespace {

/// Data sets in the batch.
constexpr int kDataSets = 300;
/// Interrupted runs.
constexpr int kRounds = 12;
/// The longest random pause between the first table's writing line and the signal; the whole
/// batch takes longer than this on an idle machine.
constexpr int kMaxDelayMicroseconds = 30000;

/// The base name of data set `i`.
std::string baseName(int i) {
  std::string number = std::to_string(i);
  return "s" + std::string(number.size() < 3 ? 3 - number.size() : 0, '0') + number;
}

/// What table file `base` holds before the run: longer than a table, so that a rewrite that was
/// cut short, or never cut at all, shows.
std::string oldTable(const std::string& base) {
  std::string text;
  for (int i = 0; i < 150; ++i) text += "old table of " + base + "\r\n";
  return text;
}

using InterruptedRewriteTest = E2eTest;

TEST_F(InterruptedRewriteTest, EveryTableIsTheOldOrTheNewOneWheneverTheSignalComes) {
  const DataSet set = workedExampleDataSet();
  const std::string newTable = set.expectedTableFile();
  for (int i = 0; i < kDataSets; ++i) writeDataSet(baseName(i), set);
  const unsigned seed = std::random_device{}();
  RecordProperty("seed", std::to_string(seed));
  std::mt19937 random(seed);
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};

  std::string input;
  for (int i = 0; i < kDataSets; ++i)
    input += baseName(i) + (i + 1 < kDataSets ? "\n1\n" : "\n0\n");
  int roundsInterrupted = 0;

  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < kDataSets; ++i) {
      writeMapFile(baseName(i) + "ari.xls", oldTable(baseName(i)));
    }
    const int delay = std::uniform_int_distribution<int>(0, kMaxDelayMicroseconds)(random);
    // Wine ends a Windows program on SIGTERM and SIGHUP itself, before the program could finish
    // the table it writes; SIGINT reaches it as the console's Ctrl-C event, which it answers.
    const int signalNumber =
        launchedOnWindows() ? SIGINT : signals[std::uniform_int_distribution<int>(0, 2)(random)];
    SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round) + ": signal " +
                 sigabbrev_np(signalNumber) + " " + std::to_string(delay) +
                 " us after the first table's writing line");

    auto child = start();
    child->sendInput(input);
    ASSERT_TRUE(child->waitForStdout(tableWritingLine(baseName(0)), std::chrono::seconds(10)))
        << child->outSoFar();
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    child->sendSignal(signalNumber);
    RunResult result = child->finish();

    // A batch that was quicker than the signal has ended normally.
    const bool interrupted = describeEnd(result) != "exit 0";
    if (interrupted) {
      ++roundsInterrupted;
      // A Windows program ended by Ctrl-C has the status STATUS_CONTROL_C_EXIT (0xC000013A),
      // whose low byte a POSIX parent sees.
      EXPECT_EQ(describeEnd(result), launchedOnWindows()
                                         ? "exit " + std::to_string(0xC000013A & 0xff)
                                         : "signal " + std::to_string(signalNumber));
    }
    for (int i = 0; i < kDataSets; ++i) {
      std::optional<std::string> table = readMapFile(baseName(i) + "ari.xls");
      ASSERT_TRUE(table) << baseName(i);
      if (*table != oldTable(baseName(i))) {
        EXPECT_EQ(*table, newTable) << baseName(i) << " is neither the old nor the new table";
      } else {
        EXPECT_TRUE(interrupted) << baseName(i) << " was not written";
      }
    }
  }
  // Most runs must really be interrupted for the test to mean anything.
  EXPECT_GE(roundsInterrupted, kRounds / 2);
  RecordProperty("rounds_interrupted", std::to_string(roundsInterrupted));
}

}  // namespace
}  // namespace e2e
