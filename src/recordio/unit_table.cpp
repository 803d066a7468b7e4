#include "recordio/unit_table.h"

#include "hostfs/host_file_system.h"
#include "recordio/fatal_io_error.h"

namespace ari2xls {

UnitTable::UnitTable(HostFileSystem& files, HostConsole& console)
    : files_(files),
      rawChannel_(kRawChannelUnit, files, console),
      companion_(kCompanionUnit, files, console),
      table_(kTableUnit, files, console),
      consoleInput_(kConsoleInputUnit, files, console),
      consoleOutput_(kConsoleOutputUnit, files, console) {}

FileUnit& UnitTable::unit(int number) {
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
      raiseFatalError(kBoundsExceeded);
  }
}

void UnitTable::openUnit(int number, std::string_view name, OpenStatus status) {
  FileUnit& u = unit(number);
  std::lock_guard<std::mutex> lock(mutex_);
  u.close();
  u.open(name, status);
}

void UnitTable::closeUnit(int number) {
  FileUnit& u = unit(number);
  std::lock_guard<std::mutex> lock(mutex_);
  u.close();
}

void UnitTable::closeAllUnits() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (FileUnit* u : {&rawChannel_, &companion_, &table_, &consoleInput_, &consoleOutput_}) {
    if (u->connected() && !u->held()) u->close();
  }
}

void UnitTable::startDataSet() {
  std::lock_guard<std::mutex> lock(mutex_);
  files_.startDataSet();
}

}  // namespace ari2xls
