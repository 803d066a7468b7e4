#include "recordio/unit_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "support/fake_console.h"
#include "support/memory_file_system.h"

namespace ari2xls {
namespace {

using namespace std::chrono_literals;
using testing::FakeConsole;
using testing::MemoryFileSystem;

constexpr const char* kTable = "d:\\data\\map\\abcari.xls";

// A table file with an old content, opened on unit 10 and rewritten as far as its first record.
class UnitTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files.files[kTable].bytes = "an old table, longer than the new one\r\n";
    units.openUnit(kTableUnit, kTable, OpenStatus::kUnknown);
    units.unit(kTableUnit).writeRecord("first");
  }

  // Closes all units from a thread of its own, as a console that closes does.
  std::future<void> closeFromTheConsole() {
    std::promise<void> done;
    std::future<void> closed = done.get_future();
    std::thread([this, done = std::move(done)]() mutable {
      units.closeAllUnits();
      done.set_value();
    }).detach();
    return closed;
  }

  MemoryFileSystem files;
  FakeConsole console;
  UnitTable units{files, console};
};

TEST_F(UnitTableTest, AConsoleThatClosesLetsTheFileBeingRewrittenBeCompleted) {
  std::future<void> closed = closeFromTheConsole();
  // However long the program takes, the close waits while the file is only partly new.
  EXPECT_EQ(closed.wait_for(50ms), std::future_status::timeout);
  units.unit(kTableUnit).writeRecord("second");
  units.closeUnit(kTableUnit);
  ASSERT_EQ(closed.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(files.files[kTable].bytes, "first\r\nsecond\r\n");
}

TEST_F(UnitTableTest, AClosingNeverWaitsForeverForAStuckRewrite) {
  // The program never comes back to the file (a write stuck in the file system, say).
  std::future<void> closed = closeFromTheConsole();
  ASSERT_EQ(closed.wait_for(kRewriteCompletionLimit + 10s), std::future_status::ready);
  EXPECT_EQ(files.openCount, 0) << "the unit no statement holds is closed";
}

// A file system whose close of a file does not come back until the test lets it.
class StuckCloseFileSystem : public MemoryFileSystem {
 public:
  uint32_t close(int handle) override {
    release.wait();
    return MemoryFileSystem::close(handle);
  }
  std::shared_future<void> release;
};

TEST(UnitTableStuckTest, AClosingNeverWaitsForeverForACloseStuckInTheFileSystem) {
  StuckCloseFileSystem files;
  std::promise<void> release;
  files.release = release.get_future().share();
  FakeConsole console;
  UnitTable units{files, console};
  units.openUnit(kTableUnit, kTable, OpenStatus::kUnknown);
  units.unit(kTableUnit).writeRecord("first");
  // The program's close of the table file hangs in the file system.
  std::thread program([&] { units.closeUnit(kTableUnit); });
  std::promise<void> done;
  std::future<void> closed = done.get_future();
  std::thread console_([&] {
    units.closeAllUnits();
    done.set_value();
  });
  EXPECT_EQ(closed.wait_for(kRewriteCompletionLimit + 10s), std::future_status::ready);
  release.set_value();
  program.join();
  console_.join();
}

TEST_F(UnitTableTest, TheProgramsOwnClosingDoesNotWait) {
  // The end of the run closes all units on the program's thread, also in the middle of a file.
  units.closeAllUnits();
  EXPECT_EQ(files.openCount, 0);
  // And the program goes on: a batch closes all units after a failed data set.
  units.openUnit(kTableUnit, kTable, OpenStatus::kUnknown);
  units.unit(kTableUnit).writeRecord("again");
  units.closeUnit(kTableUnit);
  EXPECT_EQ(files.files[kTable].bytes, "again\r\n");
}

}  // namespace
}  // namespace ari2xls
