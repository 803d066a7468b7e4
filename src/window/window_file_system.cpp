#include "window/window_file_system.h"

namespace ari2xls {

std::string WindowFileSystem::fullPathName(std::string_view name) {
  // Naming touches no file: it is part of the open that follows.
  return files_.fullPathName(name);
}

void WindowFileSystem::startDataSet(const DataSetPlace& place) {
  // On the program's thread, before the data set's first file; touches no file itself.
  files_.startDataSet(place);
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
  // Told while a failure is shown: naming, not a file operation of the program's.
  return facts_.hostPath(fullName);
}

std::optional<int64_t> WindowFileSystem::modificationTime(std::string_view fullName) {
  gate_.enterFileOperation();
  return facts_.modificationTime(fullName);
}

uint32_t WindowFileSystem::setModificationTime(std::string_view fullName, int64_t nanoseconds) {
  gate_.enterFileOperation();
  return facts_.setModificationTime(fullName, nanoseconds);
}

bool WindowFileSystem::isMissing(std::string_view fullName) {
  gate_.enterFileOperation();
  return facts_.isMissing(fullName);
}

OpenResult WindowFileSystem::openReplacement(std::string_view fullName) {
  gate_.enterFileOperation();
  return replacement_.openReplacement(fullName);
}

uint32_t WindowFileSystem::writeReplacement(int handle, const char* data, std::size_t size) {
  gate_.enterFileOperation();
  return replacement_.writeReplacement(handle, data, size);
}

uint32_t WindowFileSystem::commitReplacement(int handle) {
  gate_.enterFileOperation();
  return replacement_.commitReplacement(handle);
}

void WindowFileSystem::abandonReplacement(int handle) {
  // Like a close: never held.
  replacement_.abandonReplacement(handle);
}

}  // namespace ari2xls
