#include "window/pausing_file_system.h"

#include <utility>

namespace ari2xls {

std::string PausingFileSystem::fullPathName(std::string_view name) {
  // Naming touches no file: it is part of the open that follows.
  return files_.fullPathName(name);
}

OpenResult PausingFileSystem::open(std::string_view fullName, OpenMode mode, OpenAccess access) {
  gate_.enterOperation();
  return files_.open(fullName, mode, access);
}

long PausingFileSystem::read(int handle, char* buffer, std::size_t size) {
  gate_.enterFileWork();
  return files_.read(handle, buffer, size);
}

uint32_t PausingFileSystem::write(int handle, const char* data, std::size_t size) {
  gate_.enterFileWork();
  return files_.write(handle, data, size);
}

uint32_t PausingFileSystem::truncateAtPosition(int handle) {
  gate_.enterFileWork();
  return files_.truncateAtPosition(handle);
}

uint32_t PausingFileSystem::close(int handle) {
  // Closing is never held: the window's own close path closes units too, and a unit closed on
  // the program's thread must not stay open because the window waits.
  return files_.close(handle);
}

std::string PausingFileSystem::hostPath(std::string_view fullName) {
  return files_.hostPath(fullName);
}

void PausingFileSystem::setDataDirectory(std::string directory) {
  files_.setDataDirectory(std::move(directory));
}

std::optional<int64_t> PausingFileSystem::modificationTime(std::string_view fullName) {
  gate_.enterOperation();
  return files_.modificationTime(fullName);
}

}  // namespace ari2xls
