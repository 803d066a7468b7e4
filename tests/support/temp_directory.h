#ifndef ARI2XLS_TESTS_SUPPORT_TEMP_DIRECTORY_H_
#define ARI2XLS_TESTS_SUPPORT_TEMP_DIRECTORY_H_

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <system_error>

namespace ari2xls::testing {

/// A directory of one test's own in the system's folder for temporary files, made under a name
/// no other test and no other process has, and removed with everything in it afterwards.
class TempDirectory {
 public:
  TempDirectory() {
    static std::atomic<unsigned> count{0};
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) base = std::filesystem::current_path();
    std::random_device random;
    std::uniform_int_distribution<unsigned long> digits(0, 0xffffffffUL);
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      std::string name =
          "ari2xls-test-" + std::to_string(digits(random)) + "-" + std::to_string(++count) + "-" +
          std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
      std::filesystem::path candidate = base / name;
      // create_directory is false for a name that is taken: another one is tried.
      if (std::filesystem::create_directory(candidate, error)) path_ = candidate.string();
    }
    if (path_.empty()) ADD_FAILURE() << "no temporary directory in " << base.string();
  }
  ~TempDirectory() {
    if (path_.empty()) return;
    // Directories a test made unreadable, and files it made read-only, are opened up again so
    // that they can be removed.
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (!it->is_symlink(error)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
      }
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

#endif  // ARI2XLS_TESTS_SUPPORT_TEMP_DIRECTORY_H_
