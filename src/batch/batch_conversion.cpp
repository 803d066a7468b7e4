#include "batch/batch_conversion.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "batch/batch_report.h"
#include "batch/data_set_operand.h"
#include "charset/charset_converter.h"
#include "console/host_console.h"
#include "console/quoted_name.h"
#include "driver/conversion_context.h"
#include "driver/table_file_listener.h"
#include "hostfs/file_facts.h"
#include "hostfs/host_file_system.h"
#include "recordio/diagnostic_catalog.h"
#include "recordio/fatal_io_error.h"
#include "recordio/fixed_text.h"
#include "recordio/program_thread.h"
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

/// The name of `operand` after its directory.
std::string_view fileNameOf(std::string_view operand) {
  std::size_t slash = operand.rfind('/');
  return slash == std::string_view::npos ? operand : operand.substr(slash + 1);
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

BatchConversion::BatchConversion(ConversionContext& context, BatchReport& report,
                                 BatchOptions options)
    : units_(context.units()),
      files_(context.files()),
      facts_(context.facts()),
      charset_(context.charset()),
      report_(report),
      options_(options),
      conversion_(units_, ConsoleLines::kHidden, options.listener, MissingCompanion::kRefused),
      state_(context.state()) {}

int BatchConversion::convertAll(const std::vector<std::string>& operands) {
  std::size_t converted = 0, failed = 0, skipped = 0, notDataSets = 0;
  report_.progressStarted(operands.size());
  for (std::size_t i = 0; i < operands.size(); ++i) {
    Outcome outcome;
    try {
      outcome = convertOperand(operands, i);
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
    report_.progressMade(i + 1);
  }
  report_.progressEnded();

  reportLine(groupedCount(converted) + (converted == 1 ? " data set" : " data sets") +
             " converted, " + groupedCount(failed) + " failed, " + groupedCount(skipped) +
             " skipped");
  if (outError_ != 0) {
    reportLine(std::string("write error: ") + std::strerror(static_cast<int>(outError_)));
  }
  return failed > 0 || notDataSets > 0 || outError_ != 0 ? 1 : 0;
}

BatchConversion::Outcome BatchConversion::convertOperand(const std::vector<std::string>& operands,
                                                         std::size_t index) {
  const std::string& operand = operands[index];
  // A name with a line end or another control byte in it is quoted, so each report stays a line.
  const std::string shown = quotedName(operand);
  std::string reason;
  std::optional<DataSetOperand> set = dataSetOfOperand(operand, charset_, reason);
  if (!set) {
    reportLine(shown + ": skipped: " + reason);
    return Outcome::kNotADataSet;
  }
  // The first of two operands whose tables the drive cannot tell apart keeps the table, whatever
  // becomes of it; the same name given again is the same data set.
  if (std::optional<std::size_t> owner = claims_.claim(index, set->directory, set->baseName)) {
    const std::string& first = operands[*owner];
    if (fileNameOf(first) != fileNameOf(operand)) {
      reportLine(shown + ": not converted: its table would be the one of " + quotedName(first) +
                 " (the names differ only in letter case)");
      return Outcome::kFailed;
    }
  }
  // Every data set starts from the state the program starts with, so that nothing of an earlier
  // one, failed or not, reaches it.
  state_ = DriverState{};
  state_.baseName.assign(set->baseName);
  buildDataSetNames(state_.baseName, state_.names);
  // The operand's directory stands for d:\data\map\. The operand names its raw channel file:
  // both readings (and --new) take that very entry, never a twin of it in another letter case;
  // the companion and the table are looked up as the dialogue looks them up.
  conversion_.startDataSet(DataSetPlace{
      .dataDirectory = set->directory,
      .exactName = fullName(state_.names.rawChannelFileName.view()),
      .exactEntry = set->fileName,
  });
  if (options_.onlyNew && upToDate(state_.names)) return Outcome::kUpToDate;
  if (reportMissingCompanion(shown)) return Outcome::kFailed;
  try {
    conversion_.convert(state_);
  } catch (const FatalIoError& error) {
    closeUnitsAfterFailure();
    // The system's description of its refusal, which the dialogue shows in a box of its own,
    // ends the line.
    reportLine(
        withSystemError(shown + ": " + charset_.toHost(diagnosticOf(error)), error.systemError));
    if (error.unit == kTableUnit && error.number == kWriteError) markTableOutOfDate(shown);
    return Outcome::kFailed;
  } catch (const DataSetOutputFailure& failure) {
    // The table is written; what was to stand beside it is not.
    if (options_.verbose)
      writeOut(quotedName(facts_.hostPath(fullName(state_.names.tableFileName.view()))));
    reportLine(withSystemError(shown + ": " + charset_.toHost(failure.text), failure.systemError));
    return Outcome::kFailed;
  }
  if (options_.verbose)
    writeOut(quotedName(facts_.hostPath(fullName(state_.names.tableFileName.view()))));
  return Outcome::kConverted;
}

void BatchConversion::reportFatalError(const FatalIoError& error) {
  reportLine(diagnosticOf(error));
}

bool BatchConversion::upToDate(const DataSetNames& names) {
  std::optional<int64_t> table = facts_.modificationTime(fullName(names.tableFileName.view()));
  if (!table) return false;
  // What is written beside the table (the workbook) has to be there and newer too.
  if (options_.listener != nullptr) {
    std::string beside = options_.listener->fileBeside(names);
    if (!beside.empty()) {
      std::optional<int64_t> time = facts_.modificationTime(beside);
      if (!time) return false;
      table = std::min(*table, *time);
    }
  }
  for (std::string_view input : {names.rawChannelFileName.view(), names.companionFileName.view()}) {
    std::optional<int64_t> time = facts_.modificationTime(fullName(input));
    if (!time || *time > *table) return false;
  }
  return true;
}

bool BatchConversion::reportMissingCompanion(const std::string& shownOperand) {
  // The dialogue's open creates a missing companion file empty; a batch over a folder must not
  // leave such files in it. Without a raw channel file the data set fails on that one, as in
  // the dialogue, and creates nothing either.
  std::string companion = fullName(state_.names.companionFileName.view());
  if (!facts_.isMissing(companion) ||
      facts_.isMissing(fullName(state_.names.rawChannelFileName.view()))) {
    return false;
  }
  reportLine(withSystemError(shownOperand + ": " + quotedName(facts_.hostPath(companion)), ENOENT));
  return true;
}

void BatchConversion::markTableOutOfDate(const std::string& shownOperand) {
  // The table holds part of a table, or nothing, and is as new as a finished one. The epoch is
  // older than any file of the lab's; where an input file is older still, a second before it.
  constexpr int64_t kSecond = 1000000000;
  int64_t time = 0;
  for (std::string_view input :
       {state_.names.rawChannelFileName.view(), state_.names.companionFileName.view()}) {
    if (std::optional<int64_t> inputTime = facts_.modificationTime(fullName(input))) {
      time = std::min(time, *inputTime - kSecond);
    }
  }
  std::string table = fullName(state_.names.tableFileName.view());
  if (uint32_t error = facts_.setModificationTime(table, time); error != 0) {
    reportLine(withSystemError(shownOperand + ": " + quotedName(facts_.hostPath(table)) +
                                   ": cannot be marked out of date for --new",
                               error));
  }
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
  std::string text(kProgramPrefix);
  text.append(line);
  // With stderr gone there is nowhere left to tell; the status still says it.
  report_.errorLine(text);
}

void BatchConversion::writeOut(std::string_view line) {
  if (outError_ != 0) return;
  outError_ = report_.outputLine(line);
}

void runBatch(HostConsole& console, BatchConversion& batch,
              const std::vector<std::string>& operands) {
  // A batch that cannot begin, or runs out of memory between its data sets, has failed.
  int status = 1;
  runProgramThread([&] { status = batch.convertAll(operands); },
                   [&](const FatalIoError& error) { batch.reportFatalError(error); });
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
