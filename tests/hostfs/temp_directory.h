#ifndef ARI2XLS_TESTS_HOSTFS_TEMP_DIRECTORY_H_
#define ARI2XLS_TESTS_HOSTFS_TEMP_DIRECTORY_H_

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace ari2xls::testing {

/// A directory made with mkdtemp for one test, removed with everything in it afterwards.
class TempDirectory {
 public:
  TempDirectory() {
    char pattern[] = "/tmp/ari2xls-hostfs-XXXXXX";
    if (mkdtemp(pattern) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempDirectory() {
    // Directories a test made unreadable are opened up again so that they can be removed.
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (it->is_directory(error) && !it->is_symlink(error)) chmod(it->path().c_str(), 0700);
    }
    std::filesystem::remove_all(path_, error);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  /// The host path of the directory.
  const std::string& path() const { return path_; }
  /// The host path of `relative` inside it.
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  /// Creates the directories of `relative` (a host path inside it).
  void makeDirectories(const std::string& relative) const {
    std::filesystem::create_directories(*this / relative);
  }
  /// Writes the file `relative` with `bytes`.
  void writeFile(const std::string& relative, const std::string& bytes) const {
    std::ofstream(*this / relative, std::ios::binary) << bytes;
  }
  /// The bytes of the file `relative`.
  std::string readFile(const std::string& relative) const {
    std::ifstream in(*this / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  /// The names in the directory `relative` ("" for the directory itself).
  std::set<std::string> entries(const std::string& relative = "") const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(*this / relative)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

 private:
  std::string path_;
};

}  // namespace ari2xls::testing

#endif  // ARI2XLS_TESTS_HOSTFS_TEMP_DIRECTORY_H_
