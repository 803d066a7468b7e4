/*
 * Runs a folder watch on a thread of its own. That thread takes the console's conversion turn,
 * builds the batch and the watch on its own stack, and publishes pointers to them under mutex_, so
 * that stop() and close() can reach them while they live. stopRequested_ covers the time before
 * that, when there is no watch to stop yet.
 */
#include "window/window_folder_watch.h"

#include <memory>
#include <utility>
#include <vector>

#include "batch/batch_conversion.h"
#include "recordio/program_thread.h"
#include "watch/data_set_watch.h"
#include "watch/folder_watcher.h"
#include "window/thread_name.h"
#include "window/window_console.h"

namespace ari2xls {

WindowFolderWatch::WindowFolderWatch(WindowConsole& console, ConversionContext& context,
                                     BatchReport& report, TableFileListener* listener)
    : console_(console), context_(context), report_(report), listener_(listener) {}

WindowFolderWatch::~WindowFolderWatch() {
  stop();
  if (!thread_.joinable()) return;
  bool stuck = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // batch_ is null again once the watch has returned, and such a thread can still be joined.
    stuck = stoppedForGood_ && batch_ != nullptr;
  }
  // A batch stopped for good never returns: the process is ending with it.
  if (stuck) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

bool WindowFolderWatch::start(std::string folder, Counts counts) {
  if (closed_.load() || !folderWatchAvailable()) return false;
  stop();
  // A thread whose run has ended stays joinable, and assigning over it would terminate the
  // process. The stop flag is cleared only after the join, since the earlier watch may still read
  // it.
  if (thread_.joinable()) thread_.join();
  stopRequested_.store(false);
  running_.store(true);
  thread_ = std::thread([this, folder = std::move(folder), counts = std::move(counts)]() mutable {
    run(std::move(folder), std::move(counts));
    running_.store(false);
  });
  nameThread(thread_, kThreadName);
  return true;
}

void WindowFolderWatch::stop() {
  stopRequested_.store(true);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (watch_ != nullptr) watch_->stop();
  }
  // A watch still waiting for its turn gives up.
  console_.wakeConversionTurn();
}

void WindowFolderWatch::close() {
  closed_.store(true);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (batch_ != nullptr) {
      batch_->stopForGood();
      stoppedForGood_ = true;
    }
  }
  stop();
}

void WindowFolderWatch::run(std::string folder, Counts counts) {
  std::unique_ptr<FolderWatcher> watcher = makeFolderWatcher(DataSetWatch::isInputName);
  if (!watcher) return;
  if (!console_.takeConversionTurn([this] { return stopRequested_.load(); })) return;
  {
    // The lines of the terminal converter's watch: each data set converted, with the time.
    BatchConversion batch(context_, report_, {.timeStamp = localTimeStamp}, listener_);
    DataSetWatch watch({std::move(folder)}, *watcher, batch, report_, {}, nullptr);
    watch.setCountsHandler(std::move(counts));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      watch_ = &watch;
      batch_ = &batch;
      // stop() sets the flag before it locks: a call that found watch_ null is caught here, a
      // later one reaches the watch itself.
      if (stopRequested_.load()) watch.stop();
    }
    runProgramThread([&] { watch.run(); },
                     [&](const FatalIoError& error) { batch.reportFatalError(error); });
    // Both objects die with this block, so the pointers are cleared first.
    std::lock_guard<std::mutex> lock(mutex_);
    watch_ = nullptr;
    batch_ = nullptr;
  }
  console_.giveBackConversionTurn();
}

}  // namespace ari2xls
