#ifndef ARI2XLS_WINDOW_WINDOW_FILE_SYSTEM_H_
#define ARI2XLS_WINDOW_WINDOW_FILE_SYSTEM_H_

#include <mutex>
#include <optional>
#include <string>

#include "hostfs/host_file_system.h"
#include "window/program_gate.h"

namespace ari2xls {

/// The file system as the window's program sees it. Every operation first passes the gate, so
/// that Pause holds the program at its next file operation; a closing window lets file
/// operations go on, so that a table being written is completed (and the unit table, which may
/// be waiting for it, is never kept waiting by a pause). A data folder chosen in the window
/// takes effect when the next data set starts.
class WindowFileSystem : public HostFileSystem {
 public:
  /// Passes every operation on to `files` once `gate` lets it through.
  WindowFileSystem(HostFileSystem& files, ProgramGate& gate) : files_(files), gate_(gate) {}

  /// Makes d:\data\map\ stand for the host directory `directory` from the next data set on
  /// (any thread).
  void chooseDataDirectory(std::string directory);

  std::string fullPathName(std::string_view name) override;
  void startDataSet() override;
  OpenResult open(std::string_view fullName, OpenMode mode, OpenAccess access) override;
  long read(int handle, char* buffer, std::size_t size) override;
  uint32_t write(int handle, const char* data, std::size_t size) override;
  uint32_t truncateAtPosition(int handle) override;
  uint32_t close(int handle) override;
  std::string hostPath(std::string_view fullName) override;
  void setDataDirectory(std::string directory) override;
  std::optional<int64_t> modificationTime(std::string_view fullName) override;
  OpenResult openReplacement(std::string_view fullName) override;
  uint32_t commitReplacement(int handle) override;
  void abandonReplacement(int handle) override;

 private:
  HostFileSystem& files_;
  ProgramGate& gate_;
  std::mutex mutex_;
  std::optional<std::string> chosenDirectory_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_WINDOW_WINDOW_FILE_SYSTEM_H_
