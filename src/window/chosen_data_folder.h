#ifndef ARI2XLS_WINDOW_CHOSEN_DATA_FOLDER_H_
#define ARI2XLS_WINDOW_CHOSEN_DATA_FOLDER_H_

#include <mutex>
#include <optional>
#include <string>

#include "hostfs/data_set_place.h"

namespace ari2xls {

/// The folder that d:\data\map\ stands for in the window's dialogue: the one it starts with, and
/// the one chosen in the window since, which takes effect when the next data set starts.
class ChosenDataFolder {
 public:
  /// A dialogue whose d:\data\map\ starts as `initial` (nullopt: where drive D has it).
  explicit ChosenDataFolder(std::optional<std::string> initial) : current_(std::move(initial)) {}

  /// Makes d:\data\map\ stand for the host directory `directory` from the next data set on
  /// (any thread).
  void choose(std::string directory) {
    std::lock_guard<std::mutex> lock(mutex_);
    chosen_ = std::move(directory);
  }
  /// The place of the data set about to start, on the program's thread: the folder chosen
  /// meanwhile is the one this data set and the next ones use.
  DataSetPlace placeOfNextDataSet() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (chosen_) {
      current_ = std::move(chosen_);
      chosen_.reset();
    }
    DataSetPlace place;
    place.dataDirectory = current_;
    return place;
  }

 private:
  std::mutex mutex_;
  std::optional<std::string> current_;
  std::optional<std::string> chosen_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_WINDOW_CHOSEN_DATA_FOLDER_H_
