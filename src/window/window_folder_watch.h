#ifndef ARI2XLS_WINDOW_WINDOW_FOLDER_WATCH_H_
#define ARI2XLS_WINDOW_WINDOW_FOLDER_WATCH_H_

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace ari2xls {

class BatchConversion;
class BatchReport;
class ConversionContext;
class DataSetWatch;
class TableFileListener;
class WindowConsole;

/// File > Watch data folder: watches a host folder as the terminal converter's watch does, with
/// its lines, on a thread of its own. While it watches it holds the dialogue's turn: the dialogue
/// stays at its prompt, and no dialogue conversion or dropped file runs at the same time.
class WindowFolderWatch {
 public:
  /// The name of the watch's thread, as /proc shows it.
  static constexpr const char* kThreadName = "ari2xls-watch";
  /// Takes the data sets converted and failed since the watch began (the watch's thread).
  using Counts = std::function<void(std::size_t converted, std::size_t failed)>;

  /// A watch that converts in `context` (units of its own, not the dialogue's), each table told
  /// to `listener` where there is one, the lines to `report`, taking turns with `console`.
  WindowFolderWatch(WindowConsole& console, ConversionContext& context, BatchReport& report,
                    TableFileListener* listener);
  /// Stops the watch and waits for it, unless the window's close stopped it for good.
  ~WindowFolderWatch();
  WindowFolderWatch(const WindowFolderWatch&) = delete;
  WindowFolderWatch& operator=(const WindowFolderWatch&) = delete;

  /// Starts watching the host folder `folder`, telling `counts` after each round (the window's
  /// thread). An earlier watch is waited for first. False where this build cannot watch folders.
  bool start(std::string folder, Counts counts);
  /// Ends the watch once the round under way is done, its tables whole; returns at once.
  void stop();
  /// True from start() until the watch's thread has ended.
  bool watching() const { return running_.load(); }
  /// The window closes: the round under way starts no further data set. Returns at once.
  void close();

 private:
  /// The watch's thread.
  void run(std::string folder, Counts counts);

  WindowConsole& console_;
  ConversionContext& context_;
  BatchReport& report_;
  TableFileListener* listener_;
  std::mutex mutex_;
  DataSetWatch* watch_ = nullptr;     ///< under mutex_
  BatchConversion* batch_ = nullptr;  ///< under mutex_
  bool stoppedForGood_ = false;       ///< under mutex_
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> closed_{false};
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_WINDOW_WINDOW_FOLDER_WATCH_H_
