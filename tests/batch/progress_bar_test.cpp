#include "batch/progress_bar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "batch/batch_conversion.h"
#include "console/output_stream.h"
#include "console/terminal_facts.h"

namespace ari2xls {
namespace {

TEST(ProgressLineTest, DoneOfTotalRateAndTimeLeftWithinTheWidth) {
  EXPECT_EQ(progressLine(0, 4, 0.0, 40), "[................]  0/4  -/s  -:-- left");
  EXPECT_EQ(progressLine(2, 4, 4.0, 40), "[#######.......]  2/4  0.5/s  0:04 left");
  EXPECT_EQ(progressLine(1000, 2000, 2.0, 60),
            "[##############..............]  1000/2000  500/s  0:02 left");
  EXPECT_EQ(progressLine(1, 7201, 1.0, 50), "[..................]  1/7201  1.0/s  2:00:00 left");
  EXPECT_EQ(progressLine(4, 4, 2.0, 40), "[##############]  4/4  2.0/s  0:00 left");
  // The last column stays free; a narrow terminal gets the counts alone.
  for (std::size_t width : {1u, 20u, 40u, 200u}) {
    EXPECT_EQ(progressLine(3, 2000, 1.0, width).size(), width - 1) << width;
  }
}

TEST(GroupedCountTest, CommasBetweenGroupsOfThree) {
  EXPECT_EQ(groupedCount(0), "0");
  EXPECT_EQ(groupedCount(999), "999");
  EXPECT_EQ(groupedCount(1204), "1,204");
  EXPECT_EQ(groupedCount(1234567), "1,234,567");
}

// A terminal as the host describes it, keeping every byte written to it.
struct FakeTerminal : OutputStream, TerminalFacts {
  bool terminal = true;
  bool foreground = true;
  bool passesBackground = false;
  std::size_t width = 40;
  bool writable = true;
  std::string written;

  uint32_t write(std::string_view bytes) override {
    written.append(bytes);
    return 0;
  }
  bool waitUntilWritable(std::chrono::steady_clock::time_point) override { return writable; }
  bool isTerminal() override { return terminal; }
  bool inForeground() override { return foreground; }
  bool passesBackgroundOutput() override { return passesBackground; }
  std::size_t columns() override { return width; }
};

struct BarCase {
  const char* name;
  FakeTerminal terminal;
  std::size_t total;
  /// The width the bar is drawn at; 0 where nothing is drawn at all.
  std::size_t drawnWidth;
  /// Whether the closing console's stop erases the bar.
  bool erasedAtStop;
};

void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

class ProgressBarTerminalTest : public ::testing::TestWithParam<BarCase> {};

// A batch's use of the bar: the first draw, an erase for a report line, the redraw after it, and
// the console's stop, after which nothing more reaches the terminal. No data set is done yet, so
// every line drawn is the same whatever the time.
TEST_P(ProgressBarTerminalTest, DrawsAndErasesOnlyWhereTheTerminalAllows) {
  const BarCase& c = GetParam();
  FakeTerminal terminal = c.terminal;
  ProgressBar bar(terminal, terminal);
  bar.start(c.total);
  bar.erase();
  bar.update(0);
  bar.stop();
  bar.update(0);
  bar.erase();

  std::string expected;
  if (c.drawnWidth != 0) {
    std::string line = "\r" + progressLine(0, c.total, 0.0, c.drawnWidth) + "\x1b[K";
    expected = line + "\r\x1b[K" + line + (c.erasedAtStop ? "\r\x1b[K" : "");
  }
  EXPECT_EQ(terminal.written, expected);
}

FakeTerminal terminalWith(auto change) {
  FakeTerminal terminal;
  change(terminal);
  return terminal;
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ProgressBarTerminalTest,
    ::testing::Values(
        BarCase{"Foreground", {}, 4, 40, true},
        BarCase{"NoWidthGiven", terminalWith([](FakeTerminal& t) { t.width = 0; }), 4, 80, true},
        BarCase{"NotATerminal", terminalWith([](FakeTerminal& t) { t.terminal = false; }), 4, 0,
                false},
        BarCase{"OneDataSet", {}, 1, 0, false},
        BarCase{"BackgroundThatStopsWriters",
                terminalWith([](FakeTerminal& t) { t.foreground = false; }), 4, 0, false},
        BarCase{"BackgroundThatPassesOutput", terminalWith([](FakeTerminal& t) {
                  t.foreground = false;
                  t.passesBackground = true;
                }),
                4, 0, false},
        BarCase{"OutputStoppedAtTheEnd", terminalWith([](FakeTerminal& t) { t.writable = false; }),
                4, 40, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ari2xls
