/*
 * Checks how the items of one console statement are laid out as lines and how a failed console
 * write is reported. The tests run a FreeFormWriter through a UnitTable onto a fake console, so
 * the finished lines can be compared as strings. A statement is started, given its items in order
 * and then finished, and the expected lines hold only after that last step.
 */
#include "recordio/free_form_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "recordio/fatal_io_error.h"
#include "recordio/unit_table.h"
#include "support/fake_console.h"
#include "support/memory_file_system.h"

namespace ari2xls {
namespace {

using Item = std::variant<std::string, int16_t>;

struct WriterCase {
  const char* what;
  std::vector<Item> items;
  std::vector<std::string> lines;
};

// Builds a new console and writer on each call, so no line from one case can show up in the next.
std::vector<std::string> written(const std::vector<Item>& items) {
  testing::MemoryFileSystem files;
  testing::FakeConsole console;
  UnitTable units(files, console);
  FreeFormWriter writer(units);
  writer.startStatement(kConsoleOutputUnit);
  for (const Item& item : items) {
    if (const auto* text = std::get_if<std::string>(&item)) {
      writer.writeText(*text);
    } else {
      writer.writeInt16(std::get<int16_t>(item));
    }
  }
  writer.finishStatement();
  return console.lines;
}

TEST(FreeFormWriterTest, LaysOutItems) {
  const std::string name = "d:\\data\\map\\abc.ari" + std::string(14, ' ');
  // The expected lines are at most 80 columns: a leading blank plus 79 bytes of text, or 7 columns
  // for each integer. After 75 letters, 76 columns are taken and an integer would need 83, so it
  // moves to a new line whole.
  const WriterCase cases[] = {
      {"texts are joined without a blank", {"abc", "def"}, {" abcdef"}},
      {"trailing blanks of a name reach the line",
       {"reading a file    :", name},
       {" reading a file    :" + name}},
      {"integer alone has no extra blank", {int16_t{0}}, {"      0"}},
      {"extremes fit their fields", {int16_t{-32768}, int16_t{32767}}, {" -32768  32767"}},
      {"header words",
       {int16_t{1}, int16_t{20}, int16_t{-300}, int16_t{4000}},
       {"      1     20   -300   4000"}},
      {"no items gives one blank", {}, {" "}},
      {"79 bytes fill the line", {std::string(79, 'x')}, {" " + std::string(79, 'x')}},
      {"80 bytes split after 79", {std::string(80, 'x')}, {" " + std::string(79, 'x'), " x"}},
      {"a text that no longer fits starts a new line",
       {std::string(70, 'a'), std::string(10, 'b')},
       {" " + std::string(70, 'a'), " " + std::string(10, 'b')}},
      {"an integer that no longer fits starts a new line",
       {std::string(75, 'a'), int16_t{5}},
       {" " + std::string(75, 'a'), "      5"}},
      {"text after integers gets no leading blank", {int16_t{5}, "x"}, {"      5x"}},
  };
  for (const WriterCase& c : cases) EXPECT_EQ(written(c.items), c.lines) << c.what;
}

TEST(FreeFormWriterTest, FailedConsoleWriteIsErrorThirtyEight) {
  testing::MemoryFileSystem files;
  testing::FakeConsole console;
  console.failWrites = 5;
  UnitTable units(files, console);
  FreeFormWriter writer(units);
  writer.startStatement(kConsoleOutputUnit);
  // Stays outside the try block: three bytes do not fill a line, so the failure is expected from
  // finishStatement, and a throw here fails the test.
  writer.writeText("abc");
  try {
    writer.finishStatement();
    FAIL() << "no failure";
  } catch (const FatalIoError& e) {
    EXPECT_EQ(e.number, kWriteError);
    EXPECT_EQ(e.unit, kConsoleOutputUnit);
    EXPECT_EQ(e.fileName, "CONOUT$");
    // The code injected through failWrites has to arrive unchanged.
    EXPECT_EQ(e.systemError, 5u);
  }
}

}  // namespace
}  // namespace ari2xls
