#include "recordio/run_end.h"

#include <new>
#include <optional>
#include <string>
#include <utility>

#include "console/host_console.h"
#include "hostfs/file_facts.h"
#include "recordio/diagnostic_catalog.h"
#include "recordio/end_of_run_question.h"
#include "recordio/traceback_table.h"
#include "recordio/unit_table.h"

namespace ari2xls {
namespace {

/// Caption of the diagnostic boxes (the trailing blank belongs to it).
constexpr std::string_view kErrorCaption = "Orvane run-time error ";
/// Prefix of the box with the system's description of its error code.
constexpr std::string_view kSystemErrorPrefix = "kovan: ";
/// The diagnostic text, traceback included, is held within this many bytes.
constexpr std::size_t kDiagnosticTextCapacity = 16384;

/// The text of the box that shows the system's description of `code`.
std::string systemErrorText(HostConsole& console, uint32_t code) {
  std::string description;
  try {
    description = console.describeSystemError(code);
    if (description.empty()) {
      description = "FormatMessage failed for sysmem message number " + std::to_string(code);
    }
  } catch (const std::bad_alloc&) {
    return description;  // what there is: the diagnostic box that follows says what failed
  }
  try {
    return std::string(kSystemErrorPrefix) + description;
  } catch (const std::bad_alloc&) {
    return description;
  }
}

/// The diagnostic line and, for a severe failure, the traceback after it.
std::string diagnosticText(const FatalIoError& error) {
  try {
    std::string text = DiagnosticCatalog::diagnosticLine(error);
    if (error.severity == Severity::kSevere) {
      try {
        text += TracebackTable::format(error.frames);
      } catch (const std::bad_alloc&) {
        // The line alone still says what went wrong.
      }
    }
    if (text.size() > kDiagnosticTextCapacity) text.resize(kDiagnosticTextCapacity);
    return text;
  } catch (const std::bad_alloc&) {
    return std::to_string(error.number);  // short enough to need no memory of its own
  }
}

}  // namespace

void RunEnd::reportFatalError(const FatalIoError& error) {
  // The run has ended from the first box on: closing the console now ends the process as failed.
  console_.markRunEnded(1);
  if (error.systemError != 0) {
    console_.showMessageBox(kErrorCaption, systemErrorText(console_, error.systemError));
  }
  console_.showMessageBox(kErrorCaption, diagnosticText(error));
  showHostPathOf(error);
  closeAllUnitsOnce();
  console_.setStatusWord(textSetOf(console_).finished);
  askEndOfRunQuestion(console_, 1);
}

void RunEnd::reportDataSetFailure(std::string_view text, uint32_t systemError) {
  dataSetFailed_ = true;
  std::string shown(text);
  if (systemError != 0) {
    std::string description = console_.describeSystemError(systemError);
    if (description.empty()) description = "system error " + std::to_string(systemError);
    shown += ": " + description;
  }
  console_.showMessageBox(console_.programName(), shown);
}

void RunEnd::endRun() {
  const int status = dataSetFailed_ ? 1 : 0;
  console_.markRunEnded(status);
  closeAllUnitsOnce();
  console_.setStatusWord(textSetOf(console_).finished);
  askEndOfRunQuestion(console_, status);
}

void RunEnd::showHostPathOf(const FatalIoError& error) {
  // The console units' names stand for no file.
  if (facts_ == nullptr || error.fileName.empty() || (error.unit && *error.unit < 0)) return;
  try {
    std::string path = facts_->hostPath(error.fileName);
    if (!path.empty()) console_.showHostPath(error.fileName, path);
  } catch (const std::bad_alloc&) {
    // The diagnostic has been shown; where the name led is a courtesy.
  }
}

void RunEnd::closeAllUnitsOnce() {
  if (unitsClosed_) return;
  // Set first: a failure while closing is reported through reportFatalError, which must not
  // start the closing again.
  unitsClosed_ = true;
  std::optional<FatalIoError> failure;
  try {
    units_.closeAllUnits();
  } catch (FatalIoError& e) {
    failure = std::move(e);
  }
  if (failure) reportFatalError(*failure);
}

}  // namespace ari2xls
