#include "watch/data_set_watch.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "batch/batch_conversion.h"
#include "batch/batch_report.h"
#include "console/host_console.h"
#include "console/quoted_name.h"
#include "recordio/fatal_io_error.h"
#include "recordio/program_thread.h"

namespace ari2xls {
namespace {

constexpr std::string_view kRawEnding = ".ari";
constexpr std::string_view kCompanionEnding = ".se";

/// The shortest wait before a file open for writing is looked at again.
constexpr auto kShortestRecheck = std::chrono::milliseconds(50);

/// The longest a watch sleeps, with nothing due, before it looks whether it was stopped.
constexpr auto kLongestSleep = std::chrono::milliseconds(200);

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool endsWithIgnoringCase(std::string_view name, std::string_view ending) {
  if (name.size() <= ending.size()) return false;
  std::string_view tail = name.substr(name.size() - ending.size());
  for (std::size_t i = 0; i < ending.size(); ++i) {
    if (lowerAscii(tail[i]) != ending[i]) return false;
  }
  return true;
}

/// The data set a file belongs to: its base name with the ASCII letters in lower case, as the
/// drive finds names in any case.
std::string keyOf(std::string_view name) {
  std::size_t ending =
      endsWithIgnoringCase(name, kRawEnding) ? kRawEnding.size() : kCompanionEnding.size();
  std::string key(name.substr(0, name.size() - ending));
  for (char& c : key) c = lowerAscii(c);
  return key;
}

/// The folder as lines and operands show it: as given, without trailing slashes.
std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

bool DataSetWatch::isInputName(std::string_view name) {
  return endsWithIgnoringCase(name, kRawEnding) || endsWithIgnoringCase(name, kCompanionEnding);
}

DataSetWatch::DataSetWatch(std::vector<std::string> folders, FolderWatcher& watcher,
                           BatchConversion& batch, BatchReport& report, WatchOptions options,
                           std::function<void(int)> statusChanged)
    : watcher_(watcher),
      batch_(batch),
      report_(report),
      options_(options),
      statusChanged_(std::move(statusChanged)) {
  for (std::string& path : folders) {
    std::string shown = withoutTrailingSlashes(std::move(path));
    // A folder given twice is watched once.
    if (std::none_of(folders_.begin(), folders_.end(),
                     [&](const Folder& folder) { return folder.path == shown; })) {
      folders_.push_back(Folder{.path = std::move(shown)});
    }
  }
}

int DataSetWatch::run() {
  if (statusChanged_) statusChanged_(0);
  for (const Folder& folder : folders_) watcher_.addFolder(folder.path);
  // What the watcher says at once: folders that are not there, or cannot be watched.
  std::vector<FolderEvent> events;
  watcher_.waitForChanges(std::chrono::milliseconds(0), events);
  for (const FolderEvent& event : events) {
    if (event.kind == FolderEventKind::kGone && options_.once) {
      // A run for cron that finds no folder has failed: its data sets are not converted.
      folders_[event.folder].present = false;
      reportLine(quotedName(folders_[event.folder].path) + ": no such folder");
      count(1);
    } else if (event.kind == FolderEventKind::kGone) {
      folders_[event.folder].present = false;
      reportLine(quotedName(folders_[event.folder].path) + ": no such folder; waiting for it");
    } else {
      apply(event);
    }
  }
  for (std::size_t index = 0; index < folders_.size(); ++index) {
    if (folders_[index].present) listAfresh(index, true);
  }
  // --once takes only the data sets the start found, each once it has settled.
  acceptingNew_ = !options_.once;
  while (!stopped_.load()) {
    convertDue();
    if (options_.once && nextDue() == Clock::time_point::max()) break;
    if (stopped_.load()) break;
    Clock::time_point now = Clock::now();
    Clock::duration wait =
        std::clamp<Clock::duration>(nextDue() - now, Clock::duration(0), kLongestSleep);
    events.clear();
    watcher_.waitForChanges(std::chrono::ceil<std::chrono::milliseconds>(wait), events);
    for (const FolderEvent& event : events) apply(event);
  }
  return failed_ > 0 ? 1 : 0;
}

void DataSetWatch::listAfresh(std::size_t index, bool atStart) {
  Folder& folder = folders_[index];
  std::vector<FolderEntry> entries;
  if (!watcher_.listFolder(index, entries)) return;
  std::unordered_map<std::string, InputFiles> listed;
  for (FolderEntry& entry : entries) {
    InputFiles& files = listed[keyOf(entry.name)];
    auto& side = endsWithIgnoringCase(entry.name, kRawEnding) ? files.raw : files.companion;
    side.emplace(std::move(entry.name), entry.signature);
  }
  const int64_t wallNow = wallClockNanoseconds();
  const int64_t settle = options_.settle.count();
  for (const auto& [key, files] : listed) {
    if (atStart) {
      // A file written less than the settle time ago may still be being written: it waits for
      // the rest of that time.
      int64_t newest = INT64_MIN;
      for (const auto* side : {&files.raw, &files.companion}) {
        for (const auto& [name, signature] : *side) newest = std::max(newest, signature.modified);
      }
      int64_t age = wallNow - newest;
      auto rest = std::chrono::nanoseconds(age >= settle || age < 0 ? 0 : settle - age);
      // Every .ari file counts as given, so that its letter-case twins are told as in a batch.
      makePending(folder, key, true, {}, false, Clock::now() + rest);
      for (const auto& [name, signature] : files.raw) {
        makePending(folder, key, true, name, false, Clock::now() + rest);
      }
      continue;
    }
    // A rescan: what is new or differs from what was seen last has changed unseen.
    auto before = folder.inputs.find(key);
    auto differs = [&](const auto& side, const std::string& name, const FileSignature& now) {
      if (before == folder.inputs.end()) return true;
      auto seen = (before->second.*side).find(name);
      return seen == (before->second.*side).end() || !(seen->second == now);
    };
    for (const auto& [name, signature] : files.raw) {
      if (differs(&InputFiles::raw, name, signature)) {
        makePending(folder, key, false, name, false, Clock::now() + options_.settle);
      }
    }
    for (const auto& [name, signature] : files.companion) {
      if (differs(&InputFiles::companion, name, signature)) {
        makePending(folder, key, false, {}, true, Clock::now() + options_.settle);
      }
    }
  }
  for (auto it = folder.owners.begin(); it != folder.owners.end();) {
    auto files = listed.find(it->first);
    it = files == listed.end() || !files->second.raw.contains(it->second) ? folder.owners.erase(it)
                                                                          : std::next(it);
  }
  folder.inputs = std::move(listed);
}

void DataSetWatch::apply(const FolderEvent& event) {
  Folder& folder = folders_[event.folder];
  switch (event.kind) {
    case FolderEventKind::kChanged: {
      if (!isInputName(event.name)) return;
      std::string key = keyOf(event.name);
      bool raw = endsWithIgnoringCase(event.name, kRawEnding);
      // The signature is learnt when the data set is looked at; none yet is "changed" for a
      // rescan in between, which only converts it once more.
      InputFiles& files = folder.inputs[key];
      (raw ? files.raw : files.companion)[event.name] = FileSignature{};
      makePending(folder, key, false, raw ? event.name : std::string(), !raw,
                  Clock::now() + options_.settle);
      return;
    }
    case FolderEventKind::kRemoved: {
      if (!isInputName(event.name)) return;
      std::string key = keyOf(event.name);
      auto files = folder.inputs.find(key);
      if (files == folder.inputs.end()) return;
      files->second.raw.erase(event.name);
      files->second.companion.erase(event.name);
      if (auto owner = folder.owners.find(key);
          owner != folder.owners.end() && owner->second == event.name) {
        folder.owners.erase(owner);
      }
      // A data set whose files are all gone leaves nothing behind, so that a folder whose data
      // sets are removed once converted keeps the watch's memory flat.
      if (files->second.raw.empty() && files->second.companion.empty()) {
        folder.inputs.erase(files);
      }
      return;
    }
    case FolderEventKind::kRescan:
      listAfresh(event.folder, false);
      return;
    case FolderEventKind::kGone:
      folder.present = false;
      folder.inputs.clear();
      folder.pending.clear();
      folder.owners.clear();
      reportLine(quotedName(folder.path) + ": folder gone; waiting for its return");
      return;
    case FolderEventKind::kBack:
      folder.present = true;
      reportLine(quotedName(folder.path) + ": folder back; watching it");
      listAfresh(event.folder, true);
      return;
    case FolderEventKind::kPolling:
      folder.polled = true;
      reportLine(quotedName(folder.path) + ": cannot be watched (" + event.name +
                 "); listing it every " + std::to_string(kFolderPollInterval.count()) + " seconds");
      return;
  }
}

void DataSetWatch::makePending(Folder& folder, const std::string& key, bool onlyNew,
                               const std::string& changedRaw, bool companionChanged,
                               Clock::time_point due) {
  // A folder listed every few seconds tells a change up to a listing late: a data set waits for
  // one more listing that finds it unchanged, or a file written in pauses could pass for whole.
  if (folder.polled) due += kFolderPollInterval;
  auto found = folder.pending.find(key);
  if (found == folder.pending.end()) {
    if (!acceptingNew_) return;
    found = folder.pending.emplace(key, Pending{.due = due, .onlyNew = onlyNew}).first;
  } else {
    found->second.due = std::max(found->second.due, due);
    found->second.onlyNew = found->second.onlyNew && onlyNew;
  }
  if (!changedRaw.empty()) found->second.changedRaw.insert(changedRaw);
  found->second.companionChanged = found->second.companionChanged || companionChanged;
}

DataSetWatch::Clock::time_point DataSetWatch::nextDue() const {
  Clock::time_point next = Clock::time_point::max();
  for (const Folder& folder : folders_) {
    for (const auto& [key, pending] : folder.pending) next = std::min(next, pending.due);
  }
  return next;
}

bool DataSetWatch::lookAtInputs(std::size_t index, const std::string& key, Pending& pending) {
  Folder& folder = folders_[index];
  auto found = folder.inputs.find(key);
  if (found == folder.inputs.end()) return false;
  InputFiles& files = found->second;
  bool writing = false;
  for (auto* side : {&files.raw, &files.companion}) {
    for (auto it = side->begin(); it != side->end();) {
      std::optional<FileState> state = watcher_.fileState(index, it->first);
      if (!state) {
        // Gone before its removal was told.
        it = side->erase(it);
        continue;
      }
      it->second = state->signature;
      writing = writing || state->beingWritten;
      ++it;
    }
  }
  // With one of the two files missing the data set waits for it: its arrival is a change.
  if (files.raw.empty() || files.companion.empty()) {
    if (options_.once && !options_.quiet && !files.raw.empty()) {
      report_.outputLine(localTimeStamp() + ' ' +
                         quotedName(folder.path + kFolderSeparator + files.raw.begin()->first) +
                         ": no .se file yet; left for the next run");
    }
    if (files.raw.empty() && files.companion.empty()) folder.inputs.erase(found);
    return false;
  }
  if (writing) {
    if (options_.once) {
      if (!options_.quiet) {
        report_.outputLine(localTimeStamp() + ' ' +
                           quotedName(folder.path + kFolderSeparator + files.raw.begin()->first) +
                           ": being written; left for the next run");
      }
      return false;
    }
    Clock::duration recheck = std::max<Clock::duration>(options_.settle, kShortestRecheck);
    pending.due = Clock::now() + recheck;
    folder.pending.emplace(key, pending);
    return false;
  }
  return true;
}

void DataSetWatch::convertDue() {
  const Clock::time_point now = Clock::now();
  std::vector<std::string> onlyNew, changed;
  std::size_t twinsRefused = 0;
  for (std::size_t index = 0; index < folders_.size(); ++index) {
    Folder& folder = folders_[index];
    std::vector<std::pair<std::string, Pending>> due;
    for (auto it = folder.pending.begin(); it != folder.pending.end();) {
      if (it->second.due <= now) {
        due.emplace_back(it->first, std::move(it->second));
        it = folder.pending.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& [key, pending] : due) {
      if (!lookAtInputs(index, key, pending)) continue;
      const InputFiles& files = folder.inputs.at(key);
      // The .ari file converted first keeps the table while it is there.
      auto [owner, added] = folder.owners.try_emplace(key, files.raw.begin()->first);
      if (!files.raw.contains(owner->second)) owner->second = files.raw.begin()->first;
      const std::string ownerOperand = folder.path + kFolderSeparator + owner->second;
      for (const std::string& name : pending.changedRaw) {
        if (name == owner->second || !files.raw.contains(name)) continue;
        ++twinsRefused;
        report_.errorLine("ari2xls: " + localTimeStamp() + ' ' +
                          quotedName(folder.path + kFolderSeparator + name) +
                          ": not converted: its table would be the one of " +
                          quotedName(ownerOperand) + " (the names differ only in letter case)");
      }
      // A change of a twin alone leaves the table as it is.
      if (pending.onlyNew || pending.companionChanged ||
          pending.changedRaw.contains(owner->second)) {
        (pending.onlyNew ? onlyNew : changed).push_back(ownerOperand);
      }
    }
  }
  std::size_t failed = twinsRefused, converted = 0;
  for (auto [operands, onlyNewRound] : {std::pair{&onlyNew, true}, std::pair{&changed, false}}) {
    if (operands->empty()) continue;
    BatchTally tally = batch_.convertRound(*operands, onlyNewRound);
    failed += tally.failed;
    converted += tally.converted;
  }
  count(failed, converted);
}

void DataSetWatch::reportLine(const std::string& line) {
  report_.errorLine("ari2xls: " + localTimeStamp() + ' ' + line);
}

void DataSetWatch::count(std::size_t failed, std::size_t converted) {
  if (failed == 0 && converted == 0) return;
  converted_ += converted;
  if (failed > 0) {
    bool first = failed_ == 0;
    failed_ += failed;
    if (first && statusChanged_) statusChanged_(1);
  }
  if (counted_) counted_(converted_, failed_);
}

void runWatch(HostConsole& console, DataSetWatch& watch, BatchConversion& batch) {
  // A watch that cannot begin, or cannot go on, has failed.
  int status = 1;
  runProgramThread([&] { status = watch.run(); },
                   [&](const FatalIoError& error) { batch.reportFatalError(error); });
  console.markRunEnded(status);
  console.closeConsole();
  // The console ends the process; one that came back would break that contract.
  std::abort();
}

}  // namespace ari2xls
