#include "recordio/unit_table.h"

#include "hostfs/data_set_place.h"
#include "hostfs/host_file_system.h"
#include "recordio/fatal_io_error.h"

namespace ari2xls {

UnitTable::UnitTable(HostFileSystem& files, HostConsole& console)
    : files_(files),
      rawChannel_(kRawChannelUnit, files, console, this),
      companion_(kCompanionUnit, files, console, this),
      table_(kTableUnit, files, console, this),
      consoleInput_(kConsoleInputUnit, files, console, this),
      consoleOutput_(kConsoleOutputUnit, files, console, this) {}

void UnitTable::failUnknownUnit() { raiseFatalError(kBoundsExceeded); }

void UnitTable::openUnit(int number, std::string_view name, OpenStatus status) {
  FileUnit& u = unit(number);
  std::unique_lock<DeadlineMutex> lock(mutex_);
  closeLocked(u);
  {
    std::unique_lock<std::mutex> state(stateMutex_);
    // Not even created empty once the console has closed: a missing file stays missing.
    if (closing_) {
      lock.unlock();
      waitForTheEnd(state);
    }
    programThread_ = std::this_thread::get_id();
    // An open with status unknown may create the file empty: from here on it is as good as
    // being rewritten, so that a console that closes now lets the data set's step complete it
    // rather than leave an empty new table behind.
    if (status == OpenStatus::kUnknown) rewriting_ = &u;
  }
  try {
    u.open(name, status);
  } catch (...) {
    endRewrite(u);
    throw;
  }
}

void UnitTable::closeUnit(int number) {
  FileUnit& u = unit(number);
  std::lock_guard<DeadlineMutex> lock(mutex_);
  closeLocked(u);
}

void UnitTable::closeAllUnits() {
  closeAllUnits(std::chrono::steady_clock::now() + kRewriteCompletionLimit);
}

void UnitTable::closeAllUnits(std::chrono::steady_clock::time_point deadline) {
  // Closing never waits past the deadline: neither for a rewrite nor for an open or a close
  // stuck in the file system. Units that cannot be reached by then are left to the end of the
  // process; everything written has been handed to the system already.
  {
    std::unique_lock<std::mutex> state(stateMutex_);
    // Without a file ever connected, no file can be being rewritten.
    if (programThread_ != std::thread::id() && programThread_ != std::this_thread::get_id()) {
      closing_ = true;
      rewriteEnded_.wait_until(state, deadline, [this] { return rewriting_ == nullptr; });
    }
  }
  std::unique_lock<DeadlineMutex> lock(mutex_, deadline);
  if (!lock.owns_lock()) return;
  for (FileUnit* u : {&rawChannel_, &companion_, &table_, &consoleInput_, &consoleOutput_}) {
    if (u->connected() && !u->held()) closeLocked(*u);
  }
}

void UnitTable::refuseNewFiles() {
  std::lock_guard<std::mutex> state(stateMutex_);
  closing_ = true;
}

void UnitTable::startDataSet(const DataSetPlace& place) {
  std::lock_guard<DeadlineMutex> lock(mutex_);
  files_.startDataSet(place);
}

void UnitTable::beginRewrite(FileUnit& unit) {
  std::unique_lock<std::mutex> state(stateMutex_);
  // A rewrite that began with its open is the one a closing console waits for.
  if (closing_ && rewriting_ != &unit) waitForTheEnd(state);
  rewriting_ = &unit;
}

void UnitTable::endRewrite(FileUnit& u) {
  // Only the program's thread makes a unit the one being rewritten, so that a look without the
  // lock that finds another one (or none) finds what a look with it would have found at some
  // moment of the call: every disconnection of a unit that is not being rewritten, such as the
  // raw channel file's, takes no lock.
  if (rewriting_.load() != &u) return;
  std::lock_guard<std::mutex> state(stateMutex_);
  if (rewriting_ != &u) return;
  rewriting_ = nullptr;
  rewriteEnded_.notify_all();
}

void UnitTable::closeLocked(FileUnit& u) {
  // A unit that is not connected has no rewrite: each one ends with its connection, or with
  // the open that failed to make one.
  if (!u.connected()) return;
  // The rewrite ends with the connection, also when the close itself fails.
  struct EndRewrite {
    UnitTable& table;
    FileUnit& unit;
    ~EndRewrite() { table.endRewrite(unit); }
  } ending{*this, u};
  u.close();
}

void UnitTable::waitForTheEnd(std::unique_lock<std::mutex>& state) {
  for (;;) rewriteEnded_.wait(state);
}

}  // namespace ari2xls
