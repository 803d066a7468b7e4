#include "driver/conversion_context.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "driver/data_set_conversion.h"
#include "hostfs/data_set_place.h"
#include "recordio/fatal_io_error.h"
#include "recordio/float_environment.h"
#include "support/fake_console.h"
#include "support/platform_file_system.h"
#include "support/temp_directory.h"

namespace ari2xls {
namespace {

using ::ari2xls::testing::FakeConsole;
using ::ari2xls::testing::PlatformDrives;
using ::ari2xls::testing::PlatformFileSystem;
using ::ari2xls::testing::TempDirectory;

constexpr int kDataSets = 12;

/// The raw channel file of data set `n`: header words and two series that differ per data set,
/// so that a table made of another data set's values does not pass for this one's.
std::string rawChannelFile(int n) {
  std::string text = std::to_string(n) + " 2 3 4\n";
  for (int series = 0; series < 2; ++series) {
    for (int channel = 1; channel <= 64; ++channel) {
      text += std::to_string(10 * n + channel * (series + 1)) + ".5";
      text += channel % 8 == 0 ? "\n" : " ";
    }
  }
  return text;
}

/// Writes data set `n` into `folder` of `dir` under upper-case names, which the lower-case base
/// name finds only through the letter-case lookup and so through the folder index.
void writeDataSet(const TempDirectory& dir, const std::string& folder, int n) {
  const std::string base = folder + "/SET" + std::to_string(n);
  dir.writeFile(base + ".ARI", rawChannelFile(n));
  const std::string h5 = std::to_string(100 + n);
  dir.writeFile(base + ".SE", std::string(5 - h5.size(), ' ') + h5 + "    2    3    4\n");
}

/// Converts every data set of `folder` in `context`, as a batch does: each from a clean state,
/// at a place of its own. The diagnostics of the data sets that failed.
std::vector<std::string> convertFolder(ConversionContext& context, const std::string& folder) {
  setFloatEnvironment();
  DataSetConversion conversion(context.units(), ConsoleLines::kHidden, nullptr,
                               MissingCompanion::kRefused);
  std::vector<std::string> failures;
  for (int n = 0; n < kDataSets; ++n) {
    DriverState& state = context.state();
    state = DriverState{};
    state.baseName.assign("set" + std::to_string(n));
    DataSetPlace place;
    place.dataDirectory = folder;
    try {
      conversion.startDataSet(place);
      conversion.convert(state);
    } catch (const FatalIoError& error) {
      failures.push_back(folder + ": set" + std::to_string(n) + ": error " +
                         std::to_string(error.number) + " " + error.fileName);
      context.units().closeAllUnits();
    }
  }
  return failures;
}

/// One context per thread over its own file system, all sharing one set of drives (and on POSIX
/// so one folder index).
struct Worker {
  explicit Worker(PlatformDrives& drives)
      : files(drives), context(files, files, console, drives.hostCodeset()) {}
  PlatformFileSystem files;
  FakeConsole console;
  ConversionContext context;
  std::vector<std::string> failures;
};

TEST(ConversionContextTest, TwoContextsConvertTheirOwnFoldersAtOnceOnTwoThreads) {
  TempDirectory dir;
  const std::array<std::string, 3> folders = {"alone", "first", "second"};
  for (const std::string& folder : folders) {
    dir.makeDirectories(folder);
    for (int n = 0; n < kDataSets; ++n) writeDataSet(dir, folder, n);
  }
  DriveMap map;
  map.set('d', dir.path());
  PlatformDrives drives(std::move(map), "UTF-8");

  // The tables a lone context writes are what the two at once must write too.
  {
    Worker alone(drives);
    EXPECT_EQ(convertFolder(alone.context, dir / "alone"), std::vector<std::string>{});
  }
  Worker first(drives), second(drives);
  std::thread a([&] { first.failures = convertFolder(first.context, dir / "first"); });
  std::thread b([&] { second.failures = convertFolder(second.context, dir / "second"); });
  a.join();
  b.join();

  EXPECT_EQ(first.failures, std::vector<std::string>{});
  EXPECT_EQ(second.failures, std::vector<std::string>{});
  for (std::string folder : {"first", "second"}) {
    std::set<std::string> expected = dir.entries("alone");
    EXPECT_EQ(dir.entries(folder), expected) << folder << " holds its own tables only";
    for (int n = 0; n < kDataSets; ++n) {
      const std::string table = "/set" + std::to_string(n) + "ari.xls";
      EXPECT_EQ(dir.readFile(folder + table), dir.readFile("alone" + table)) << folder << table;
    }
  }
#ifndef _WIN32
  // Windows finds names in any letter case itself; POSIX through the shared folder index.
  EXPECT_GE(drives.folders().fullReads(), folders.size()) << "the names were found by the index";
#endif
}

}  // namespace
}  // namespace ari2xls
