#ifndef ARI2XLS_RECORDIO_UNIT_TABLE_H_
#define ARI2XLS_RECORDIO_UNIT_TABLE_H_

#include <mutex>
#include <string_view>

#include "recordio/file_unit.h"

namespace ari2xls {

class HostConsole;
class HostFileSystem;

// The units of this program.
inline constexpr int kRawChannelUnit = 8;
inline constexpr int kCompanionUnit = 9;
inline constexpr int kTableUnit = 10;
inline constexpr int kConsoleInputUnit = -3;
inline constexpr int kConsoleOutputUnit = -2;

/// The five units of the program. Only the program's thread reads and writes them; closing all
/// units may also come from the console's thread when the console is closed, so connecting,
/// disconnecting and holding are serialised.
class UnitTable {
 public:
  UnitTable(HostFileSystem& files, HostConsole& console);

  /// Connects unit `number` to the file `name` or ends the run.
  void openUnit(int number, std::string_view name, OpenStatus status);
  /// Disconnects unit `number`; does nothing when it is not connected.
  void closeUnit(int number);
  /// Disconnects every connected unit that no statement holds.
  void closeAllUnits();
  /// Tells the file system that a new data set starts, so that the files the last one read
  /// are no longer kept from being written.
  void startDataSet();

  /// The unit `number` (8, 9, 10, -3 or -2).
  FileUnit& unit(int number);
  /// The file system the units' files are on.
  HostFileSystem& files() { return files_; }

 private:
  HostFileSystem& files_;
  std::mutex mutex_;
  FileUnit rawChannel_;
  FileUnit companion_;
  FileUnit table_;
  FileUnit consoleInput_;
  FileUnit consoleOutput_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_UNIT_TABLE_H_
