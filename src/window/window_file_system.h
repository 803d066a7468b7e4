#ifndef ARI2XLS_WINDOW_WINDOW_FILE_SYSTEM_H_
#define ARI2XLS_WINDOW_WINDOW_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hostfs/file_facts.h"
#include "hostfs/file_replacement.h"
#include "hostfs/host_file_system.h"
#include "window/program_gate.h"

namespace ari2xls {

/// The file system as the window's program sees it. Every operation on a file first passes the
/// gate, so that Pause holds the program at its next file operation; a closing window lets file
/// operations go on, so that a table being written is completed (and the unit table, which may
/// be waiting for it, is never kept waiting by a pause). Naming, closing, dropping and the
/// workbook's working files are never held.
class WindowFileSystem : public HostFileSystem, public FileFacts, public FileReplacement {
 public:
  /// Passes every operation on to `files`, `facts` and `replacement` once `gate` lets it through.
  WindowFileSystem(HostFileSystem& files, FileFacts& facts, FileReplacement& replacement,
                   ProgramGate& gate)
      : files_(files), facts_(facts), replacement_(replacement), gate_(gate) {}
  /// Passes every operation on to `files`, which is all three.
  template <class Files>
  WindowFileSystem(Files& files, ProgramGate& gate) : WindowFileSystem(files, files, files, gate) {}

  std::string fullPathName(std::string_view name) override;
  void startDataSet(const DataSetPlace& place) override;
  OpenResult open(std::string_view fullName, OpenMode mode, OpenAccess access) override;
  long read(int handle, char* buffer, std::size_t size) override;
  uint32_t write(int handle, const char* data, std::size_t size) override;
  uint32_t truncateAtPosition(int handle) override;
  uint32_t close(int handle) override;

  std::string hostPath(std::string_view fullName) override;
  std::optional<int64_t> modificationTime(std::string_view fullName) override;
  uint32_t setModificationTime(std::string_view fullName, int64_t nanoseconds) override;
  bool isMissing(std::string_view fullName) override;

  OpenResult openReplacement(std::string_view fullName) override;
  uint32_t writeReplacement(int handle, const char* data, std::size_t size) override;
  uint32_t commitReplacement(int handle) override;
  void abandonReplacement(int handle) override;

 private:
  HostFileSystem& files_;
  FileFacts& facts_;
  FileReplacement& replacement_;
  ProgramGate& gate_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_WINDOW_WINDOW_FILE_SYSTEM_H_
