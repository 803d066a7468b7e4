#include "window/window_file_system.h"

#include <utility>

namespace ari2xls {

void WindowFileSystem::chooseDataDirectory(std::string directory) {
  std::lock_guard<std::mutex> lock(mutex_);
  chosenDirectory_ = std::move(directory);
}

std::string WindowFileSystem::fullPathName(std::string_view name) {
  // Naming touches no file: it is part of the open that follows.
  return files_.fullPathName(name);
}

void WindowFileSystem::startDataSet() {
  // On the program's thread, before the data set's first file: the folder chosen meanwhile is
  // the one this data set and the next ones use.
  std::optional<std::string> chosen;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    chosen.swap(chosenDirectory_);
  }
  if (chosen) files_.setDataDirectory(std::move(*chosen));
  files_.startDataSet();
}

OpenResult WindowFileSystem::open(std::string_view fullName, OpenMode mode, OpenAccess access) {
  gate_.enterFileOperation();
  return files_.open(fullName, mode, access);
}

long WindowFileSystem::read(int handle, char* buffer, std::size_t size) {
  gate_.enterFileOperation();
  return files_.read(handle, buffer, size);
}

uint32_t WindowFileSystem::write(int handle, const char* data, std::size_t size) {
  gate_.enterFileOperation();
  return files_.write(handle, data, size);
}

uint32_t WindowFileSystem::truncateAtPosition(int handle) {
  gate_.enterFileOperation();
  return files_.truncateAtPosition(handle);
}

uint32_t WindowFileSystem::close(int handle) {
  // Closing is never held: the window's own close path closes units too, and a unit closed on
  // the program's thread must not stay open because the window waits.
  return files_.close(handle);
}

std::string WindowFileSystem::hostPath(std::string_view fullName) {
  return files_.hostPath(fullName);
}

void WindowFileSystem::setDataDirectory(std::string directory) {
  files_.setDataDirectory(std::move(directory));
}

std::optional<int64_t> WindowFileSystem::modificationTime(std::string_view fullName) {
  gate_.enterFileOperation();
  return files_.modificationTime(fullName);
}

OpenResult WindowFileSystem::openReplacement(std::string_view fullName) {
  gate_.enterFileOperation();
  return files_.openReplacement(fullName);
}

uint32_t WindowFileSystem::commitReplacement(int handle) {
  gate_.enterFileOperation();
  return files_.commitReplacement(handle);
}

void WindowFileSystem::abandonReplacement(int handle) {
  // Like a close: never held.
  files_.abandonReplacement(handle);
}

}  // namespace ari2xls
