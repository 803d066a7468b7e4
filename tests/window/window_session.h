#ifndef ARI2XLS_TESTS_WINDOW_WINDOW_SESSION_H_
#define ARI2XLS_TESTS_WINDOW_WINDOW_SESSION_H_

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "driver/conversion_context.h"
#include "hostfs/host_file_system.h"
#include "hostfs/posix_file_system.h"
#include "recordio/unit_table.h"
#include "window/chosen_data_folder.h"
#include "window/curves_listener.h"
#include "window/dialogue_view.h"
#include "window/file_conversions.h"
#include "window/frame_window.h"
#include "window/window_batch_report.h"
#include "window/window_console.h"
#include "window/window_file_system.h"
#include "window/window_folder_watch.h"

namespace ari2xls::testing {

/// Where a HoldingFileSystem holds the program's thread.
enum class HoldAt {
  kNothing,
  kFirstNaming,  ///< the first full name asked for, inside the first open of a unit
  kFirstWrite,   ///< the first write, the table's first record
};

/// Holds the program's thread at one file-system call until the test releases it.
class HoldingFileSystem : public HostFileSystem {
 public:
  HoldingFileSystem(HostFileSystem& files, HoldAt at) : files_(files), at_(at) {}

  std::string fullPathName(std::string_view name) override {
    if (at_ == HoldAt::kFirstNaming) holdOnce();
    return files_.fullPathName(name);
  }
  void startDataSet(const DataSetPlace& place) override { files_.startDataSet(place); }
  OpenResult open(std::string_view fullName, OpenMode mode, OpenAccess access) override {
    return files_.open(fullName, mode, access);
  }
  long read(int handle, char* buffer, std::size_t size) override {
    return files_.read(handle, buffer, size);
  }
  uint32_t write(int handle, const char* data, std::size_t size) override {
    if (at_ == HoldAt::kFirstWrite) holdOnce();
    return files_.write(handle, data, size);
  }
  uint32_t truncateAtPosition(int handle) override { return files_.truncateAtPosition(handle); }
  uint32_t close(int handle) override { return files_.close(handle); }

  /// True once the program's thread waits at the first write.
  bool holding();
  /// Lets it go on.
  void release();

 private:
  /// Waits until released, the first time only.
  void holdOnce();

  HostFileSystem& files_;
  HoldAt at_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool released_ = false;
};

/// How long a test waits for a session's end after the answer that ends it: generous, since a
/// loaded machine under a window manager takes seconds to close a window.
inline constexpr int kEndLimitMs = 30000;

/// One run of the converter in a window over a temporary drive d: whose d:\data\map\ holds the
/// sample data set abc, with the end of the process recorded instead of taken.
class WindowSession {
 public:
  /// How the session is set up.
  struct Options {
    bool japanese = false;
    HoldAt hold = HoldAt::kNothing;
  };

  explicit WindowSession(Options options);
  WindowSession() : WindowSession(Options{}) {}
  ~WindowSession();

  /// Starts the program.
  void start();
  WindowConsole& console() { return *console_; }
  FrameWindow& window() { return console_->window(); }
  UnitTable& units() { return *units_; }
  WindowFileSystem& files() { return *files_; }
  /// The folder chosen in the window for d:\data\map\.
  ChosenDataFolder& dataFolder() { return dataFolder_; }
  HoldingFileSystem& holder() { return *holder_; }
  /// The conversions of the files dropped onto the window.
  FileConversions& conversions() { return *conversions_; }
  /// File > Watch data folder's watch.
  WindowFolderWatch& folderWatch() { return *folderWatch_; }
  /// Graphic1, or null before the first console line.
  DialogueView* dialogue() { return window().dialogueIfShown(); }
  /// Types `text` into Graphic1 and presses Enter.
  void typeLine(const QString& text);
  /// The host path of `name` in d:\data\map\.
  QString mapPath(const QString& name) const;
  /// The bytes of `name` in d:\data\map\, empty when missing.
  QByteArray mapFile(const QString& name) const;
  /// The host directory of drive d:.
  QString driveRoot() const { return dir_.path(); }

  /// True once the process would have ended, with the status and the signal it would end by.
  bool ended = false;
  int endStatus = -1;
  int endSignal = -1;
  /// The table file abcari.xls as it was when the process would have ended.
  QByteArray tableAtEnd;

 private:
  QTemporaryDir dir_;
  Options options_;
  std::unique_ptr<WindowConsole> console_;
  std::unique_ptr<PosixFileSystem> hostFiles_;
  std::unique_ptr<HoldingFileSystem> holder_;
  std::unique_ptr<WindowFileSystem> files_;
  std::unique_ptr<UnitTable> units_;
  std::unique_ptr<CurvesListener> curves_;
  // The files converted beside the dialogue, as the window's main has them.
  std::unique_ptr<PosixFileSystem> batchFiles_;
  std::unique_ptr<ConversionContext> batchContext_;
  std::unique_ptr<WindowBatchReport> batchReport_;
  std::unique_ptr<FileConversions> conversions_;
  std::unique_ptr<WindowFolderWatch> folderWatch_;
  ChosenDataFolder dataFolder_{std::nullopt};
};

/// The box the window shows now, or null.
QMessageBox* shownBox();

}  // namespace ari2xls::testing

#endif  // ARI2XLS_TESTS_WINDOW_WINDOW_SESSION_H_
