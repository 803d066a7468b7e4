#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/operand_expansion.h"

namespace ari2xls {
namespace {

/// A folder of the user's temporary folder for one test, with the entries the test makes,
/// removed afterwards.
class ExpansionFolder {
 public:
  ExpansionFolder() {
    wchar_t temporary[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temporary);
    const std::wstring name = L"ari2xls-expansion-" + std::to_wstring(GetCurrentProcessId());
    path_ = std::wstring(temporary) + name;
    narrowPath_ = narrow(path_);
    EXPECT_TRUE(CreateDirectoryW(path_.c_str(), nullptr)) << GetLastError();
  }
  ~ExpansionFolder() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      if (!DeleteFileW(it->c_str())) RemoveDirectoryW(it->c_str());
    }
    RemoveDirectoryW(path_.c_str());
  }
  ExpansionFolder(const ExpansionFolder&) = delete;
  ExpansionFolder& operator=(const ExpansionFolder&) = delete;

  /// Makes an empty file `name` in the folder.
  void file(const std::wstring& name) {
    const std::wstring path = path_ + L"\\" + name;
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << GetLastError();
    CloseHandle(handle);
    made_.push_back(path);
  }
  /// Makes a folder `name` in the folder.
  void folder(const std::wstring& name) {
    const std::wstring path = path_ + L"\\" + name;
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << GetLastError();
    made_.push_back(path);
  }
  /// The folder's path in code page 932.
  const std::string& path() const { return narrowPath_; }

 private:
  static std::string narrow(const std::wstring& wide) {
    const int length = WideCharToMultiByte(932, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(932, 0, wide.c_str(), -1, text.data(), length, nullptr, nullptr);
    text.pop_back();
    return text;
  }

  std::wstring path_;
  std::string narrowPath_;
  std::vector<std::wstring> made_;
};

TEST(Win32OperandExpansionTest, WildcardsExpandToTheMatchingEntriesInOrder) {
  ExpansionFolder folder;
  for (const wchar_t* name : {L"b.ari", L"A.ARI", L"c.ari.bak", L"longname.aria", L"run1.se",
                              L"\u30bd.ari", L"\u00e9t\u00e9.ari"}) {
    folder.file(name);
  }
  folder.folder(L"sub.ari");
  const std::string& dir = folder.path();
  const std::vector<std::string> expanded =
      expandedOperands({"first.ari", dir + "\\*.ari", dir + "/?.ari", dir + "\\none*.ari",
                        dir + "\\a.ari", dir + "\\*.bak"});
  // An operand without a wildcard is left as it is, found or not; one that matches nothing
  // stays, to be reported as missing. A name with no code page 932 spelling ("été") is none an
  // operand could name. Folders match as files do; the batch refuses them itself.
  EXPECT_EQ(expanded, (std::vector<std::string>{
                          "first.ari",
                          dir + "\\A.ARI",
                          dir + "\\b.ari",
                          dir + "\\sub.ari",
                          dir + "\\\x83\x5C.ari",  // "ソ": its trail byte 5C is no separator
                          dir + "/A.ARI",
                          dir + "/b.ari",
                          dir + "/\x83\x5C.ari",
                          dir + "\\none*.ari",
                          dir + "\\a.ari",
                          dir + "\\c.ari.bak",
                      }));
}

}  // namespace
}  // namespace ari2xls
