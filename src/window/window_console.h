#ifndef ARI2XLS_WINDOW_WINDOW_CONSOLE_H_
#define ARI2XLS_WINDOW_WINDOW_CONSOLE_H_

#include <QPointer>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/host_console.h"
#include "window/data_set_curves.h"
#include "window/display_charset.h"
#include "window/program_gate.h"

class QMessageBox;

namespace ari2xls {

class FrameWindow;

/// What a WindowConsole is started with.
struct WindowConsoleSetup {
  /// The path the program was started by (argv[0]).
  std::string programPath;
  /// True for the Japanese status words and question.
  bool japaneseTexts = false;
  /// The status words of the console's text set, in the program's code page 932 bytes.
  std::string runningWord = "Running";
  std::string pausedWord = "Paused";
  std::string finishedWord = "Finished";
  /// The host directory d:\data\map\ stands for at start; empty when it lies on drive D.
  std::string dataFolder;
  /// The host directory of d:\data\map\ on drive D, shown while `dataFolder` is empty.
  std::string driveDataFolder;
};

/// The console in a desktop window: output lines and typing in the text child window Graphic1,
/// boxes and the end-of-run question as modal message boxes, the status word in the status bar,
/// Pause and Resume in the menu, closing by the window, File > Exit or a closing signal.
///
/// Made on the window's (main) thread, which keeps the event loop; start() runs the program on
/// a thread of its own. The HostConsole calls arrive on the program's thread and block it until
/// the window's thread has done them: a box until it is answered, a read until Enter. Closing
/// runs the close handler on the window's thread, then hands the exit status to the process end.
class WindowConsole : public HostConsole {
 public:
  /// The name of the program's thread, as /proc shows it.
  static constexpr const char* kProgramThreadName = "ari2xls-program";
  /// The longest typed line taken, in code page 932 bytes, as on the terminal.
  static constexpr std::size_t kMaxTypedLineBytes = 64 * 1024;

  /// Ends the process once the window has closed: with `status`, or by `signal` when it is not 0.
  using ProcessEnd = std::function<void(int status, int signal)>;

  explicit WindowConsole(WindowConsoleSetup setup);
  /// Stops the program's thread at its wait and joins it.
  ~WindowConsole() override;
  WindowConsole(const WindowConsole&) = delete;
  WindowConsole& operator=(const WindowConsole&) = delete;

  uint32_t writeLine(std::string_view line) override;
  ReadLineStatus readLine(std::string& line, uint32_t* systemError) override;
  void showMessageBox(std::string_view caption, std::string_view text) override;
  void showHostPath(std::string_view fileName, std::string_view hostPath) override;
  bool askYesNo(std::string_view caption, std::string_view text) override;
  void setStatusWord(std::string_view word) override;
  void markRunEnded(int status) override;
  [[noreturn]] void closeConsole() override;
  [[noreturn]] void keepOpen() override;
  std::string programName() override;
  bool usesJapaneseTexts() override;
  std::string describeSystemError(uint32_t code) override;

  /// Shows the window and starts `program` on the program's thread; `closeHandler` runs on the
  /// window's thread when the window closes, `processEnd` after it. Returns at once.
  void start(std::function<void()> program, std::function<void()> closeHandler,
             ProcessEnd processEnd);
  /// Takes the host folder chosen with File > Data folder... (on the window's thread), to stand
  /// for d:\data\map\ from the next data set on.
  void setDataFolderHandler(std::function<void(std::string folder)> handler);
  /// Makes `folder` stand for d:\data\map\ from the next data set on and remembers it for the
  /// next start (the window's thread).
  void chooseDataFolder(const QString& folder);

  /// Shows `curves` in the curves pane (any thread; does not wait).
  void showCurves(DataSetCurves curves);
  /// Takes the host paths of the files dropped onto the window or chosen with File > Convert
  /// files... (on the window's thread).
  void setFileConversionHandler(std::function<void(std::vector<std::string> paths)> handler);
  /// Takes File > Watch data folder (on the window's thread): `start` watches the host folder
  /// given, false where it cannot; `stop` ends the watch.
  void setFolderWatchHandlers(std::function<bool(std::string folder)> start,
                              std::function<void()> stop);
  /// Shows the counts of the watch in the status bar (any thread; does not wait).
  void showWatchCounts(std::size_t converted, std::size_t failed);
  /// Shows a line of the files' conversions, in host bytes, in Graphic1 (any thread; does not
  /// wait).
  void showConversionLine(const std::string& hostLine);
  /// For the files' conversions (their thread): waits until the dialogue waits for input or its
  /// run has ended, and keeps it waiting until giveBackConversionTurn(); false, without the
  /// turn, once `givenUp` holds or the window closes.
  bool takeConversionTurn(const std::function<bool()>& givenUp);
  /// Lets the dialogue go on with the line typed meanwhile.
  void giveBackConversionTurn();
  /// Wakes takeConversionTurn() to look at its `givenUp` again (any thread).
  void wakeConversionTurn();

  /// Stops the program's thread at its wait and joins it; the console stays as it is.
  void stopProgram();
  /// Program > New run, once a run has ended and the window stays open (the window's thread):
  /// starts the program again in the same window. Graphic1 keeps the earlier runs, an empty
  /// line below them, and the new run's banner follows; the status word is Running again.
  void newRun();
  /// Closes the window (the window's thread): every unit no statement holds is closed and the
  /// process ends, by `signal` when it is not 0 and the run is still going.
  void closeWindow(int signal);

  /// The frame window.
  FrameWindow& window() { return *window_; }
  /// The gate the program's thread passes at each console and file operation.
  ProgramGate& gate() { return gate_; }

 private:
  struct Reply;

  /// Runs `task` on the window's thread and waits until it calls Reply::give (or the program is
  /// stopped); the value given.
  int ask(std::function<void(const std::shared_ptr<Reply>&)> task);
  /// Runs `task` on the window's thread without waiting.
  void post(std::function<void()> task);
  /// Starts the program's thread on the program given to start().
  void startProgramThread();
  /// Waits for good: the program's part in the run is over.
  [[noreturn]] void waitForever();
  /// Shows a modal box; its answer (true for Yes) goes to `reply`.
  void showBox(const QString& caption, const QString& text, bool question, bool fixedPitch,
               const std::shared_ptr<Reply>& reply);
  void pause();
  void resume();
  /// Opens the dialog of File > Data folder...
  void openDataFolderDialog();
  /// Shows the data folder in the desktop's file manager (File > Open data folder).
  void openDataFolder();
  /// Opens the dialog of File > Convert files...
  void openConvertFilesDialog();
  /// Hands `paths` to the files' conversions.
  void convertFiles(const QStringList& paths);
  /// File > Watch data folder checked or unchecked.
  void watchDataFolder(bool on);

  WindowConsoleSetup setup_;
  DisplayCharset charset_;
  ProgramGate gate_;
  FrameWindow* window_;
  QPointer<QMessageBox> box_;
  std::function<void()> runProgram_;
  std::function<void()> closeHandler_;
  ProcessEnd processEnd_;
  std::thread program_;
  // The typed lines nobody has read yet; guarded by the gate's lock.
  std::deque<QString> typed_;
  std::function<void(std::string)> dataFolderHandler_;
  std::function<void(std::vector<std::string>)> fileConversionHandler_;
  std::function<bool(std::string)> startWatch_;
  std::function<void()> stopWatch_;
  // The folder watched, on the window's thread; empty while none is.
  QString watched_;
  // The dialogue waits for a typed line, or its run has ended: files may be converted; and
  // whether they are. Guarded by the gate's lock.
  bool dialogueWaits_ = false;
  bool filesConverting_ = false;
  std::atomic<int> runStatus_{-1};
  // The window's thread's own state.
  bool finished_ = false;
  bool closing_ = false;
  // The run has ended and the window stays: the program's thread only waits.
  bool runKept_ = false;
};

}  // namespace ari2xls

#endif  // ARI2XLS_WINDOW_WINDOW_CONSOLE_H_
