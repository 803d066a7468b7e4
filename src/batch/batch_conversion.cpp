#include "batch/batch_conversion.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "batch/batch_report.h"
#include "batch/data_set_operand.h"
#include "batch/failure_line.h"
#include "charset/charset_converter.h"
#include "console/host_console.h"
#include "console/quoted_name.h"
#include "driver/conversion_context.h"
#include "driver/table_file_listener.h"
#include "hostfs/file_facts.h"
#include "hostfs/host_file_system.h"
#include "hostfs/host_path_names.h"
#include "recordio/fatal_io_error.h"
#include "recordio/fixed_text.h"
#include "recordio/float_environment.h"
#include "recordio/program_thread.h"
#include "recordio/unit_table.h"

namespace ari2xls {
namespace {

constexpr std::string_view kProgramPrefix = "ari2xls: ";

/// How many times a worker tries to take the queue before it waits asleep: some tens of
/// microseconds, more than the queue is ever held for.
constexpr int kQueueAttempts = 2000;

/// How many operands a worker claims at most, each time it takes one, to find one of a folder no
/// other worker is in: a few tens of microseconds with the queue held.
constexpr std::size_t kClaimsPerTake = 64;
/// How many operands the claimed ones waiting for a worker may span at most: a few hundred bytes
/// each, so some megabytes in all.
constexpr std::size_t kClaimedAhead = 8192;

/// The name of `operand` after its directory.
std::string_view fileNameOf(std::string_view operand) {
  return operand.substr(hostNameStart(operand));
}

}  // namespace

/// One worker's means: its context's parts and the steps of a data set over them.
class BatchConversion::Worker {
 public:
  Worker(ConversionContext& context, TableFileListener* listener)
      : units(context.units()),
        files(context.files()),
        facts(context.facts()),
        charset(context.charset()),
        state(context.state()),
        listener(listener),
        conversion(units, ConsoleLines::kHidden, listener, MissingCompanion::kRefused) {}

  UnitTable& units;
  HostFileSystem& files;
  FileFacts& facts;
  CharsetConverter& charset;
  DriverState& state;
  TableFileListener* listener;
  DataSetConversion conversion;
  /// The lane of the operand it converts, left when it takes the next; under queueMutex_.
  std::optional<std::size_t> lane;
};

BatchConversion::BatchConversion(ConversionContext& context, BatchReport& report,
                                 BatchOptions options, TableFileListener* listener)
    : BatchConversion(std::vector<BatchWorker>{{&context, listener}}, report, options) {}

BatchConversion::BatchConversion(const std::vector<BatchWorker>& workers, BatchReport& report,
                                 BatchOptions options)
    : report_(report), options_(options) {
  for (const BatchWorker& worker : workers) {
    workers_.push_back(std::make_unique<Worker>(*worker.context, worker.listener));
  }
}

BatchConversion::~BatchConversion() = default;

int BatchConversion::convertAll(const std::vector<std::string>& operands) {
  if (!options_.quiet) report_.progressStarted(operands.size());
  runRound(operands);
  if (!options_.quiet) {
    report_.progressEnded();
    reportLine(summaryLine(converted_, failed_, upToDate_, skipped_));
  }
  if (outError_ != 0) {
    reportLine(std::string("write error: ") + systemErrorWords(outError_));
  }
  return failed_ > 0 || skipped_ > 0 || outError_ != 0 ? 1 : 0;
}

BatchTally BatchConversion::convertRound(const std::vector<std::string>& operands, bool onlyNew) {
  options_.onlyNew = onlyNew;
  runRound(operands);
  if (stopping_.load()) {
    // Only memory running out stops a round without a failure kept; the watch cannot go on.
    stopping_.store(false);
    throw std::bad_alloc();
  }
  return BatchTally{.converted = converted_, .failed = failed_ + skipped_, .upToDate = upToDate_};
}

void BatchConversion::runRound(const std::vector<std::string>& operands) {
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    next_ = 0;
    claims_ = TableClaims{};
    dataSetClaims_ = TableClaims{};
    lastOfOwner_.clear();
    lanes_ = FolderLanes<TakenOperand>{};
    for (const std::unique_ptr<Worker>& worker : workers_) worker->lane.reset();
  }
  {
    std::lock_guard<std::mutex> lock(finishedMutex_);
    finished_.assign(operands.size(), false);
  }
  {
    std::lock_guard<std::mutex> lock(tallyMutex_);
    converted_ = failed_ = upToDate_ = skipped_ = done_ = 0;
  }
  // The calling thread is the first worker; a worker whose thread cannot be started leaves its
  // share to the others.
  const std::size_t count = std::max<std::size_t>(1, std::min(workers_.size(), operands.size()));
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    soleWorker_ = count == 1;
  }
  std::vector<std::thread> threads;
  for (std::size_t k = 1; k < count; ++k) {
    try {
      threads.emplace_back([this, k, &operands] {
        // Each thread has a floating-point environment of its own.
        setFloatEnvironment();
        runGuarded(*workers_[k], operands);
      });
    } catch (const std::system_error&) {
      break;
    }
  }
  runGuarded(*workers_[0], operands);
  for (std::thread& thread : threads) thread.join();
  if (failure_) std::rethrow_exception(failure_);
}

void BatchConversion::runGuarded(Worker& worker, const std::vector<std::string>& operands) {
  try {
    runWorker(worker, operands);
  } catch (...) {
    // The batch ends as it would with one worker: the others finish what they have begun, and
    // the first failure is the batch's.
    std::lock_guard<std::mutex> lock(failureMutex_);
    if (!failure_) failure_ = std::current_exception();
    stopping_.store(true);
  }
}

void BatchConversion::runWorker(Worker& worker, const std::vector<std::string>& operands) {
  for (;;) {
    if (closed_.load()) waitForTheEnd();
    if (stopping_.load()) return;
    std::optional<TakenOperand> taken = takeNext(worker, operands);
    if (!taken) return;
    // Done whichever way it ends, so that a later operand of its data set never waits for
    // nothing.
    struct Finish {
      BatchConversion& batch;
      std::size_t index;
      ~Finish() { batch.markFinished(index); }
    } finish{*this, taken->index};
    Outcome outcome;
    try {
      outcome = convertTaken(worker, operands, *taken);
    } catch (const std::bad_alloc&) {
      // Memory is not one data set's matter: the rest would fail alike.
      closeUnitsAfterFailure(worker);
      stopping_.store(true);
      reportLine(failureLine(quotedName(operands[taken->index]), "", kNoMemory, 0));
      tally(Outcome::kFailed, false);
      return;
    }
    tally(outcome);
  }
}

std::optional<BatchConversion::TakenOperand> BatchConversion::takeNext(
    Worker& worker, const std::vector<std::string>& operands) {
  // The queue is held for a microsecond or two. A worker that waits for it asleep gives its
  // processor away, and on a busy machine gets it back only after another program's time
  // slice, a thousand times longer: so it tries again for a while before it sleeps.
  std::unique_lock<std::mutex> lock(queueMutex_, std::try_to_lock);
  for (int attempt = 0; !lock.owns_lock() && attempt < kQueueAttempts; ++attempt) {
    lock.try_lock();
  }
  if (!lock.owns_lock()) lock.lock();
  // A worker alone has nobody to keep out of its folder.
  if (soleWorker_) {
    if (next_ >= operands.size()) return std::nullopt;
    return claimLocked(worker, operands, next_++);
  }
  if (worker.lane) lanes_.leave(*worker.lane);
  worker.lane.reset();
  // Workers in one folder wait for each other on its directory lock: the first operand of a
  // folder no worker is in, where the claims made so far hold one or the next few make one.
  // The claims themselves are always made in operand order.
  std::optional<FolderLanes<TakenOperand>::Taken> taken = lanes_.takeFromFreeLane();
  for (std::size_t claims = 0; !taken && claims < kClaimsPerTake && next_ < operands.size() &&
                               lanes_.span() < kClaimedAhead;
       ++claims) {
    TakenOperand claimed = claimLocked(worker, operands, next_++);
    std::optional<FolderIdentity> folder =
        claimed.set ? claims_.lastFolder() : std::optional<FolderIdentity>();
    lanes_.add(claimed.index, folder, std::move(claimed));
    taken = lanes_.takeFromFreeLane();
  }
  // Else the first operand that waits, in a folder shared with another worker.
  if (!taken) taken = lanes_.takeFirst();
  if (!taken) return std::nullopt;
  worker.lane = taken->lane;
  return std::move(taken->claim);
}

BatchConversion::TakenOperand BatchConversion::claimLocked(Worker& worker,
                                                           const std::vector<std::string>& operands,
                                                           std::size_t index) {
  TakenOperand taken;
  taken.index = index;
  taken.set = dataSetOfOperand(operands[index], worker.charset, taken.reason);
  if (!taken.set) return taken;
  // The first of two operands whose tables the drive cannot tell apart keeps the table, whatever
  // becomes of it; the same name given again is the same data set. With an output directory the
  // tables of data sets from different folders meet there: the data sets' own folders then say
  // whether a name given again is the same data set or another one's with the same table.
  std::optional<std::size_t> sameDataSet;
  if (options_.outputDirectory) {
    sameDataSet = dataSetClaims_.claim(index, taken.set->directory, taken.set->baseName);
  }
  std::optional<std::size_t> owner = claims_.claim(
      index, options_.outputDirectory.value_or(taken.set->directory), taken.set->baseName);
  if (!owner || *owner == index) return taken;
  taken.owner = owner;
  taken.ownerElsewhere = options_.outputDirectory && sameDataSet != owner;
  if (!taken.ownerElsewhere && fileNameOf(operands[*owner]) == fileNameOf(operands[index])) {
    auto [last, added] = lastOfOwner_.try_emplace(*owner, index);
    taken.previous = added ? *owner : last->second;
    last->second = index;
  }
  return taken;
}

BatchConversion::Outcome BatchConversion::convertOperand(const std::vector<std::string>& operands,
                                                         std::size_t index) {
  Worker& worker = *workers_[0];
  TakenOperand taken;
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    {
      std::lock_guard<std::mutex> finished(finishedMutex_);
      if (finished_.size() < operands.size()) finished_.resize(operands.size(), false);
    }
    // The operands before it claim their tables first, in their order; none of them is converted
    // here, so nothing waits for them.
    for (; next_ < index; ++next_) {
      claimLocked(worker, operands, next_);
      markFinished(next_);
    }
    taken = claimLocked(worker, operands, index);
    next_ = std::max(next_, index + 1);
  }
  Outcome outcome = convertTaken(worker, operands, taken);
  markFinished(index);
  return outcome;
}

BatchConversion::Outcome BatchConversion::convertTaken(Worker& worker,
                                                       const std::vector<std::string>& operands,
                                                       const TakenOperand& taken) {
  const std::string& operand = operands[taken.index];
  // A name with a line end or another control byte in it is quoted, so each report stays a line.
  const std::string shown = quotedName(operand);
  if (!taken.set) {
    reportLine(shown + ": skipped: " + taken.reason);
    return Outcome::kNotADataSet;
  }
  const DataSetOperand& set = *taken.set;
  if (taken.owner && taken.ownerElsewhere) {
    reportLine(shown + ": not converted: its table in the output directory would be the one of " +
               quotedName(operands[*taken.owner]));
    return Outcome::kFailed;
  }
  if (taken.owner && !taken.previous) {
    reportLine(shown + ": not converted: its table would be the one of " +
               quotedName(operands[*taken.owner]) + " (the names differ only in letter case)");
    return Outcome::kFailed;
  }
  // The same data set given again is converted again once the earlier one is done, never
  // beside it.
  if (taken.previous) waitUntilFinished(*taken.previous);
  if (closed_.load()) waitForTheEnd();
  DriverState& state = worker.state;
  // Every data set starts from the state the program starts with, so that nothing of an earlier
  // one, failed or not, reaches it.
  state = DriverState{};
  state.baseName.assign(set.baseName);
  buildDataSetNames(state.baseName, state.names);
  // The operand's directory stands for d:\data\map\. The operand names its raw channel file:
  // both readings (and --new) take that very entry, never a twin of it in another letter case;
  // the companion and the table are looked up as the dialogue looks them up.
  DataSetPlace place{
      .dataDirectory = set.directory,
      .exactName = fullName(worker, state.names.rawChannelFileName.view()),
      .exactEntry = set.fileName,
  };
  // The table, and what is written beside it, go to the output directory where there is one.
  if (options_.outputDirectory) {
    place.outputDirectory = options_.outputDirectory;
    place.outputNames.push_back(fullName(worker, state.names.tableFileName.view()));
    if (worker.listener != nullptr) {
      std::string beside = worker.listener->fileBeside(state.names);
      if (!beside.empty()) place.outputNames.push_back(std::move(beside));
    }
  }
  worker.conversion.startDataSet(place);
  if (options_.onlyNew && upToDate(worker, state.names)) return Outcome::kUpToDate;
  if (reportMissingCompanion(worker, shown)) return Outcome::kFailed;
  try {
    worker.conversion.convert(state);
  } catch (const FatalIoError& error) {
    // A console that closes closes the units under the data set: what fails then is the close,
    // not the data set, and neither a line nor a count may say otherwise.
    if (closed_.load()) waitForTheEnd();
    closeUnitsAfterFailure(worker);
    reportLine(failureLine(shown, shownFileOf(worker, error), error.number, error.systemError));
    if (error.unit == kTableUnit && error.number == kWriteError) markTableOutOfDate(worker, shown);
    return Outcome::kFailed;
  } catch (const DataSetOutputFailure& failure) {
    if (closed_.load()) waitForTheEnd();
    // The table is written; what was to stand beside it is not.
    tellTableWritten(worker, shown, false);
    std::string line = shown + ": " + besideNamedOnTheHost(worker, failure.text);
    if (failure.systemError != 0) {
      line += ": ";
      line += systemErrorWords(failure.systemError);
    }
    reportLine(line);
    return Outcome::kFailed;
  }
  tellTableWritten(worker, shown, true);
  return Outcome::kConverted;
}

void BatchConversion::markFinished(std::size_t index) {
  std::lock_guard<std::mutex> lock(finishedMutex_);
  if (index < finished_.size()) finished_[index] = true;
  if (waiting_ > 0) finishedChanged_.notify_all();
}

void BatchConversion::waitUntilFinished(std::size_t index) {
  std::unique_lock<std::mutex> lock(finishedMutex_);
  ++waiting_;
  finishedChanged_.wait(lock, [&] { return index >= finished_.size() || finished_[index]; });
  --waiting_;
}

void BatchConversion::tally(Outcome outcome, bool withProgress) {
  std::lock_guard<std::mutex> lock(tallyMutex_);
  switch (outcome) {
    case Outcome::kConverted:
      ++converted_;
      break;
    case Outcome::kFailed:
      ++failed_;
      break;
    case Outcome::kUpToDate:
      ++upToDate_;
      break;
    case Outcome::kNotADataSet:
      ++skipped_;
      break;
  }
  // Counted and shown in one turn, so the bar never goes back.
  ++done_;
  if (withProgress && !options_.quiet) report_.progressMade(done_);
}

void BatchConversion::stopForGood() { closed_.store(true); }

void BatchConversion::waitForTheEnd() {
  std::unique_lock<std::mutex> lock(endMutex_);
  for (;;) end_.wait(lock);
}

void BatchConversion::reportFatalError(const FatalIoError& error) {
  reportLine(failureLine("", "", error.number, error.systemError));
}

bool BatchConversion::upToDate(Worker& worker, const DataSetNames& names) {
  std::optional<int64_t> table =
      worker.facts.modificationTime(fullName(worker, names.tableFileName.view()));
  if (!table) return false;
  // What is written beside the table (the workbook) has to be there and newer too.
  if (worker.listener != nullptr) {
    std::string beside = worker.listener->fileBeside(names);
    if (!beside.empty()) {
      std::optional<int64_t> time = worker.facts.modificationTime(beside);
      if (!time) return false;
      table = std::min(*table, *time);
    }
  }
  for (std::string_view input : {names.rawChannelFileName.view(), names.companionFileName.view()}) {
    std::optional<int64_t> time = worker.facts.modificationTime(fullName(worker, input));
    if (!time || *time > *table) return false;
  }
  return true;
}

bool BatchConversion::reportMissingCompanion(Worker& worker, const std::string& shownOperand) {
  // The dialogue's open creates a missing companion file empty; a batch over a folder must not
  // leave such files in it. Without a raw channel file the data set fails on that one, as in
  // the dialogue, and creates nothing either.
  std::string companion = fullName(worker, worker.state.names.companionFileName.view());
  if (!worker.facts.isMissing(companion) ||
      worker.facts.isMissing(fullName(worker, worker.state.names.rawChannelFileName.view()))) {
    return false;
  }
  reportLine(
      failureLine(shownOperand, quotedName(worker.facts.hostPath(companion)), kFileNotFound, 0));
  return true;
}

void BatchConversion::markTableOutOfDate(Worker& worker, const std::string& shownOperand) {
  // The table holds part of a table, or nothing, and is as new as a finished one. The epoch is
  // older than any file of the lab's; where an input file is older still, a second before it.
  constexpr int64_t kSecond = 1000000000;
  int64_t time = 0;
  const DataSetNames& names = worker.state.names;
  for (std::string_view input : {names.rawChannelFileName.view(), names.companionFileName.view()}) {
    if (std::optional<int64_t> inputTime = worker.facts.modificationTime(fullName(worker, input))) {
      time = std::min(time, *inputTime - kSecond);
    }
  }
  std::string table = fullName(worker, names.tableFileName.view());
  if (uint32_t error = worker.facts.setModificationTime(table, time); error != 0) {
    reportLine(shownOperand + ": " + quotedName(worker.facts.hostPath(table)) +
               ": cannot be marked out of date for --new: " + systemErrorWords(error));
  }
}

std::string BatchConversion::besideNamedOnTheHost(Worker& worker, std::string_view text) {
  // The text names the file beside the table by its DOS name, as the dialogue's box does; a
  // batch's line names files as the user does, by their host paths.
  std::string line = worker.charset.toHost(text);
  if (worker.listener == nullptr) return line;
  const std::string dosName = worker.listener->fileBeside(worker.state.names);
  const std::string hostPath = dosName.empty() ? std::string() : worker.facts.hostPath(dosName);
  if (hostPath.empty()) return line;
  const std::string shownDos = worker.charset.toHost(quotedName(dosName));
  if (std::size_t at = line.find(shownDos); at != std::string::npos) {
    line.replace(at, shownDos.size(), quotedName(hostPath));
  }
  return line;
}

std::string BatchConversion::shownFileOf(Worker& worker, const FatalIoError& error) {
  // The raw channel file is the operand itself, named at the start of the line already.
  if (error.fileName.empty() || error.unit == kRawChannelUnit) return {};
  std::string path = worker.facts.hostPath(error.fileName);
  return quotedName(path.empty() ? worker.charset.toHost(error.fileName) : path);
}

std::string BatchConversion::fullName(Worker& worker, std::string_view paddedName) {
  return worker.files.fullPathName(trimBlanksAndNuls(paddedName));
}

void BatchConversion::closeUnitsAfterFailure(Worker& worker) {
  // A unit whose close fails is disconnected all the same, so this ends; the data set has
  // failed already and its first failure is the one reported.
  for (;;) {
    try {
      worker.units.closeAllUnits();
      return;
    } catch (const FatalIoError&) {
    }
  }
}

void BatchConversion::reportLine(std::string_view line) {
  std::string text(kProgramPrefix);
  if (options_.timeStamp) text += options_.timeStamp() + ' ';
  text.append(line);
  // With stderr gone there is nowhere left to tell; the status still says it.
  report_.errorLine(text);
}

void BatchConversion::writeOut(std::string_view line) {
  std::lock_guard<std::mutex> lock(outMutex_);
  if (outError_ != 0) return;
  outError_ = report_.outputLine(line);
}

void BatchConversion::tellTableWritten(Worker& worker, const std::string& shownOperand,
                                       bool converted) {
  auto tablePath = [&] {
    return quotedName(
        worker.facts.hostPath(fullName(worker, worker.state.names.tableFileName.view())));
  };
  if (!options_.timeStamp) {
    if (options_.verbose) writeOut(tablePath());
    return;
  }
  // A watch tells of each data set converted, unless it tells its failures alone; one whose
  // workbook failed has its failure line.
  if (!converted || options_.quiet) return;
  std::string line = options_.timeStamp() + ' ' + shownOperand + ": converted";
  if (options_.verbose) line += " to " + tablePath();
  writeOut(line);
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

std::string summaryLine(std::size_t converted, std::size_t failed, std::size_t upToDate,
                        std::size_t skipped) {
  return groupedCount(converted) + (converted == 1 ? " data set" : " data sets") + " converted, " +
         groupedCount(failed) + " failed, " + groupedCount(upToDate) + " up to date, " +
         groupedCount(skipped) + " skipped";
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
