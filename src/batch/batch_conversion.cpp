#include "batch/batch_conversion.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "batch/data_set_operand.h"
#include "batch/progress_bar.h"
#include "charset/charset_converter.h"
#include "console/host_console.h"
#include "console/quoted_name.h"
#include "console/write_all.h"
#include "driver/table_file_listener.h"
#include "hostfs/host_file_system.h"
#include "recordio/diagnostic_catalog.h"
#include "recordio/division_check.h"
#include "recordio/fatal_io_error.h"
#include "recordio/fixed_text.h"
#include "recordio/float_environment.h"
#include "recordio/unit_table.h"

namespace ari2xls {
namespace {

constexpr std::string_view kProgramPrefix = "ari2xls: ";

/// The diagnostic line of `error` without its line end.
std::string diagnosticOf(const FatalIoError& error) {
  std::string line = DiagnosticCatalog::diagnosticLine(error);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

/// `line` with the system's description of `systemError` after it, where there is an error.
std::string withSystemError(std::string line, uint32_t systemError) {
  if (systemError != 0) {
    line += ": ";
    line += std::strerror(static_cast<int>(systemError));
  }
  return line;
}

}  // namespace

BatchConversion::BatchConversion(UnitTable& units, CharsetConverter& charset, BatchOptions options,
                                 int outFd, int errorFd)
    : units_(units),
      files_(units.files()),
      charset_(charset),
      options_(options),
      outFd_(outFd),
      errorFd_(errorFd),
      conversion_(units, ConsoleLines::kHidden, options.listener),
      progress_(errorFd) {}

int BatchConversion::convertAll(const std::vector<std::string>& operands) {
  try {
    checkDivisionFlaw();
  } catch (const FatalIoError& error) {
    reportLine(diagnosticOf(error));
    return 1;
  }
  std::size_t converted = 0, failed = 0, skipped = 0, notDataSets = 0;
  progress_.start(operands.size());
  for (std::size_t i = 0; i < operands.size(); ++i) {
    Outcome outcome;
    try {
      outcome = convertOperand(operands[i]);
    } catch (const std::bad_alloc&) {
      // Memory is not one data set's matter: the rest would fail alike.
      closeUnitsAfterFailure();
      FatalIoError error;
      error.number = kNoMemory;
      reportLine(quotedName(operands[i]) + ": " + diagnosticOf(error));
      ++failed;
      break;
    }
    switch (outcome) {
      case Outcome::kConverted:
        ++converted;
        break;
      case Outcome::kFailed:
        ++failed;
        break;
      case Outcome::kUpToDate:
        ++skipped;
        break;
      case Outcome::kNotADataSet:
        ++skipped;
        ++notDataSets;
        break;
    }
    progress_.update(i + 1);
  }
  progress_.erase();

  reportLine(groupedCount(converted) + (converted == 1 ? " data set" : " data sets") +
             " converted, " + groupedCount(failed) + " failed, " + groupedCount(skipped) +
             " skipped");
  if (outError_ != 0) {
    reportLine(std::string("write error: ") + std::strerror(static_cast<int>(outError_)));
  }
  return failed > 0 || notDataSets > 0 || outError_ != 0 ? 1 : 0;
}

BatchConversion::Outcome BatchConversion::convertOperand(const std::string& operand) {
  // A name with a line end or another control byte in it is quoted, so each report stays a line.
  const std::string shown = quotedName(operand);
  std::string reason;
  std::optional<DataSetOperand> set = dataSetOfOperand(operand, charset_, reason);
  if (!set) {
    reportLine(shown + ": skipped: " + reason);
    return Outcome::kNotADataSet;
  }
  // Every data set starts from the state the program starts with, so that nothing of an earlier
  // one, failed or not, reaches it.
  state_ = DriverState{};
  state_.baseName.assign(set->baseName);
  buildDataSetNames(state_.baseName, state_.names);
  files_.setDataDirectory(set->directory);
  // The operand names its raw channel file: both readings (and --new) take that very entry,
  // never a twin of it in another letter case; the companion and the table are looked up as
  // the dialogue looks them up.
  files_.setExactEntry(fullName(state_.names.rawChannelFileName.view()), set->fileName);
  if (options_.onlyNew) {
    if (upToDate(state_.names)) return Outcome::kUpToDate;
  }
  try {
    conversion_.convert(state_);
  } catch (const FatalIoError& error) {
    closeUnitsAfterFailure();
    // The system's description of its refusal, which the dialogue shows in a box of its own,
    // ends the line.
    reportLine(
        withSystemError(shown + ": " + charset_.toHost(diagnosticOf(error)), error.systemError));
    return Outcome::kFailed;
  } catch (const DataSetOutputFailure& failure) {
    // The table is written; what was to stand beside it is not.
    if (options_.verbose)
      writeOut(quotedName(files_.hostPath(fullName(state_.names.tableFileName.view()))));
    reportLine(withSystemError(shown + ": " + charset_.toHost(failure.text), failure.systemError));
    return Outcome::kFailed;
  }
  if (options_.verbose)
    writeOut(quotedName(files_.hostPath(fullName(state_.names.tableFileName.view()))));
  return Outcome::kConverted;
}

bool BatchConversion::upToDate(const DataSetNames& names) {
  std::optional<int64_t> table = files_.modificationTime(fullName(names.tableFileName.view()));
  if (!table) return false;
  // What is written beside the table (the workbook) has to be there and newer too.
  if (options_.listener != nullptr) {
    std::string beside = options_.listener->fileBeside(names);
    if (!beside.empty()) {
      std::optional<int64_t> time = files_.modificationTime(beside);
      if (!time) return false;
      table = std::min(*table, *time);
    }
  }
  for (std::string_view input : {names.rawChannelFileName.view(), names.companionFileName.view()}) {
    std::optional<int64_t> time = files_.modificationTime(fullName(input));
    if (!time || *time > *table) return false;
  }
  return true;
}

std::string BatchConversion::fullName(std::string_view paddedName) {
  return files_.fullPathName(trimBlanksAndNuls(paddedName));
}

void BatchConversion::closeUnitsAfterFailure() {
  // A unit whose close fails is disconnected all the same, so this ends; the data set has
  // failed already and its first failure is the one reported.
  for (;;) {
    try {
      units_.closeAllUnits();
      return;
    } catch (const FatalIoError&) {
    }
  }
}

void BatchConversion::reportLine(std::string_view line) {
  progress_.erase();
  std::string bytes(kProgramPrefix);
  bytes.append(line);
  bytes.push_back('\n');
  // With stderr gone there is nowhere left to tell; the status still says it.
  writeAll(errorFd_, bytes);
}

void BatchConversion::writeOut(std::string_view line) {
  if (outError_ != 0) return;
  std::string bytes(line);
  bytes.push_back('\n');
  outError_ = writeAll(outFd_, bytes);
}

void runBatch(HostConsole& console, BatchConversion& batch,
              const std::vector<std::string>& operands) {
  setFloatEnvironment();
  int status = batch.convertAll(operands);
  console.markRunEnded(status);
  console.closeConsole();
  // The console ends the process; one that came back would break that contract.
  std::abort();
}

std::string groupedCount(std::size_t count) {
  std::string digits = std::to_string(count);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(digits[i]);
  }
  return grouped;
}

}  // namespace ari2xls
