#include "window/file_conversions.h"

#include <utility>

#include "batch/batch_conversion.h"
#include "recordio/program_thread.h"
#include "window/thread_name.h"
#include "window/window_console.h"

namespace ari2xls {

FileConversions::FileConversions(WindowConsole& console, ConversionContext& context,
                                 BatchReport& report, TableFileListener* listener)
    : console_(console), context_(context), report_(report), listener_(listener) {
  thread_ = std::thread([this] { run(); });
  nameThread(thread_, kThreadName);
}

FileConversions::~FileConversions() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
  }
  ended_.store(true);
  changed_.notify_all();
  console_.wakeConversionTurn();
  bool stuck = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stuck = stoppedForGood_ && converting_;
  }
  // A batch stopped for good never returns: the process is ending with it.
  if (stuck) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

void FileConversions::convert(std::vector<std::string> paths) {
  if (paths.empty() || ended()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(paths));
  }
  changed_.notify_all();
}

void FileConversions::close() {
  ended_.store(true);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    if (current_ != nullptr) {
      current_->stopForGood();
      stoppedForGood_ = true;
    }
  }
  changed_.notify_all();
  console_.wakeConversionTurn();
}

bool FileConversions::busy() {
  std::lock_guard<std::mutex> lock(mutex_);
  return converting_ || !queue_.empty();
}

void FileConversions::run() {
  for (;;) {
    std::vector<std::string> paths;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return ended() || !queue_.empty(); });
      if (ended()) return;
      paths = std::move(queue_.front());
      queue_.pop_front();
      converting_ = true;
    }
    if (console_.takeConversionTurn([this] { return ended(); })) {
      {
        // A new batch for each request: its counts and its claims are the request's own.
        BatchConversion batch(context_, report_, {.verbose = true}, listener_);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          current_ = ended() ? nullptr : &batch;
        }
        // As on the program's thread: its floating-point environment, and a failure that ends
        // the whole request reported as the batch reports it.
        if (!ended()) {
          runProgramThread([&] { batch.convertAll(paths); },
                           [&](const FatalIoError& error) { batch.reportFatalError(error); });
        }
        std::lock_guard<std::mutex> lock(mutex_);
        current_ = nullptr;
      }
      console_.giveBackConversionTurn();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    converting_ = false;
  }
}

}  // namespace ari2xls
