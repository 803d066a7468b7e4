#ifndef ARI2XLS_RECORDIO_UNIT_TABLE_H_
#define ARI2XLS_RECORDIO_UNIT_TABLE_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>

#include "recordio/deadline_mutex.h"
#include "recordio/file_unit.h"

namespace ari2xls {

class HostConsole;
class HostFileSystem;
struct DataSetPlace;

// The units of this program.
inline constexpr int kRawChannelUnit = 8;
inline constexpr int kCompanionUnit = 9;
inline constexpr int kTableUnit = 10;
inline constexpr int kConsoleInputUnit = -3;
inline constexpr int kConsoleOutputUnit = -2;

/// How long a console that closes waits for a file being rewritten to be completed: far more
/// than 33 records take, and still a bound when a write is stuck in the file system.
inline constexpr std::chrono::seconds kRewriteCompletionLimit{2};

/// The five units of the program. Only the program's thread reads and writes them; closing all
/// units may also come from the console's thread when the console is closed, so connecting,
/// disconnecting and holding are serialised.
///
/// A file is being rewritten from the first record written in a connection (which cuts it), or
/// from an open with status unknown (which may have created it empty), until the connection is
/// closed: in between it holds neither its old content nor the whole new one.
/// A console that closes in that time lets the rewrite be completed first, so that no file is
/// left cut by the close.
class UnitTable {
 public:
  UnitTable(HostFileSystem& files, HostConsole& console);

  /// Connects unit `number` to the file `name` or ends the run.
  void openUnit(int number, std::string_view name, OpenStatus status);
  /// Disconnects unit `number`; does nothing when it is not connected.
  void closeUnit(int number);
  /// Disconnects every connected unit that no statement holds. Called from another thread than
  /// the program's (a console that closes), it first waits until a file being rewritten is
  /// complete and closed, and from then on the program connects and rewrites no file any more.
  /// It never takes longer than kRewriteCompletionLimit, whatever the file system does.
  void closeAllUnits();
  /// closeAllUnits() up to `deadline`, which a console that closes the units of several
  /// contexts gives them all, so that the whole close stays within kRewriteCompletionLimit.
  void closeAllUnits(std::chrono::steady_clock::time_point deadline);
  /// From now on the program connects and rewrites no file any more (a rewrite under way may be
  /// completed). A console that closes the units of several contexts says so to all of them
  /// before it closes any, so that none begins a table while it waits for another's; called from
  /// the console's thread, never the program's.
  void refuseNewFiles();
  /// Tells the file system that a new data set starts at `place`, so that the files the last
  /// one read are no longer kept from being written.
  void startDataSet(const DataSetPlace& place);

  /// Told by a unit before the first record of a connection is written. Once a console has
  /// closed the units it never returns: the process is ending, and the file keeps its content.
  void beginRewrite(FileUnit& unit);
  /// Ends the rewrite of `unit`, if it is the one being rewritten. Told by a unit whose rewrite
  /// failed (the run ends, and closing need not wait for it), and done at every disconnection.
  void endRewrite(FileUnit& unit);

  /// The unit `number` (8, 9, 10, -3 or -2); inline, since every statement asks for it.
  FileUnit& unit(int number) {
    switch (number) {
      case kRawChannelUnit:
        return rawChannel_;
      case kCompanionUnit:
        return companion_;
      case kTableUnit:
        return table_;
      case kConsoleInputUnit:
        return consoleInput_;
      case kConsoleOutputUnit:
        return consoleOutput_;
      default:
        failUnknownUnit();
    }
  }
  /// The file system the units' files are on.
  HostFileSystem& files() { return files_; }

 private:
  /// Ends the run for a unit number the program does not have.
  [[noreturn]] static void failUnknownUnit();
  /// Disconnects `u`, ending its rewrite; mutex_ is held.
  void closeLocked(FileUnit& u);
  /// Blocks the program's thread for good once a console has closed the units.
  [[noreturn]] void waitForTheEnd(std::unique_lock<std::mutex>& state);

  HostFileSystem& files_;
  // Serialises connecting, disconnecting and holding; held during the file system's calls, so a
  // closing console only tries it for a while.
  DeadlineMutex mutex_;
  // Guards the rewrite state below; never held during a call of the file system.
  std::mutex stateMutex_;
  std::condition_variable rewriteEnded_;
  // The unit whose file is being rewritten, if any; changed with stateMutex_ held.
  std::atomic<FileUnit*> rewriting_ = nullptr;
  std::thread::id programThread_;  // the thread that connects files, once it has
  bool closing_ = false;           // a console has closed the units
  FileUnit rawChannel_;
  FileUnit companion_;
  FileUnit table_;
  FileUnit consoleInput_;
  FileUnit consoleOutput_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_UNIT_TABLE_H_
