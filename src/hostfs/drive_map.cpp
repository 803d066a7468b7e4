/*
 * Keeps an optional host directory per drive letter in 26 slots, indexed through slotOf(). Options
 * overwrite a slot while the environment fills only empty ones, so an option wins only if parsed
 * first.
 */
#include "hostfs/drive_map.h"

#include <cstdlib>

namespace ari2xls {

bool DriveMap::parseOption(std::string_view option) {
  // The size test runs first, so both indexed characters exist and the directory is not empty:
  // "d=" is refused, "d=/x" puts "/x" in slot 3.
  if (option.size() < 3 || option[1] != '=' || slotOf(option[0]) < 0) return false;
  set(option[0], std::string(option.substr(2)));
  return true;
}

void DriveMap::addFromEnvironment(const EnvironmentLookup& lookup) {
  std::string name = "ARI2XLS_DRIVE_?";
  for (int slot = 0; slot < 26; ++slot) {
    if (directories_[slot]) continue;
    name.back() = static_cast<char>('A' + slot);
    const char* value = lookup(name.c_str());
    if (value != nullptr && *value != '\0') directories_[slot] = value;
  }
  if (!directories_['D' - 'A']) directories_['D' - 'A'] = unmappedDriveD();
}

void DriveMap::set(char letter, std::string directory) {
  int slot = slotOf(letter);
  if (slot >= 0) directories_[slot] = std::move(directory);
}

std::optional<std::string> DriveMap::directoryOf(char letter) const {
  int slot = slotOf(letter);
  if (slot < 0) return std::nullopt;
  return directories_[slot];
}

const std::string* DriveMap::mappedDirectory(char letter) const {
  int slot = slotOf(letter);
  if (slot < 0 || !directories_[slot]) return nullptr;
  // Points into the map's own slot, so a later set() for this letter changes what the caller sees.
  return &*directories_[slot];
}

int DriveMap::slotOf(char letter) {
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  return -1;
}

const char* DriveMap::defaultLookup(const char* name) { return std::getenv(name); }

}  // namespace ari2xls
