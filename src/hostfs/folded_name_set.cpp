#include "hostfs/folded_name_set.h"

#include <cstring>

#include "hostfs/ascii_case.h"

namespace ari2xls {
namespace {

// Bytes of removed names not worth packing the others for.
constexpr std::size_t kSmallGarbage = 4096;

}  // namespace

FoldedNameSet::FoldedNameSet(bool codePage932) : codePage932_(codePage932) {}

std::string_view FoldedNameSet::nameAt(uint32_t offset) const {
  const char* start = names_.data() + offset;
  return std::string_view(start, std::strlen(start));
}

std::size_t FoldedNameSet::hashOf(std::string_view name) const {
  return hashIgnoringAsciiCase(name, codePage932_);
}

bool FoldedNameSet::sameFolded(std::string_view a, std::string_view b) const {
  return equalIgnoringAsciiCase(a, b, codePage932_);
}

bool FoldedNameSet::insert(std::string_view name) { return insertHashed(name, hashOf(name)); }

bool FoldedNameSet::insertAll(std::span<const std::string_view> names) {
  // Names a table slot is fetched ahead of: enough to cover a miss to memory with the hashing
  // and probing of the names in between.
  constexpr std::size_t kAhead = 8;
  if (names.empty()) return true;
  reserve(live_ + names.size());
  std::size_t hashes[kAhead];
  auto fetch = [&](std::size_t i) {
    std::size_t hash = hashOf(names[i]);
    hashes[i % kAhead] = hash;
    __builtin_prefetch(&slots_[hash & (slots_.size() - 1)], 1);
  };
  for (std::size_t i = 0; i < kAhead && i < names.size(); ++i) fetch(i);
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::size_t hash = hashes[i % kAhead];
    if (i + kAhead < names.size()) fetch(i + kAhead);
    if (!insertHashed(names[i], hash)) return false;
  }
  return true;
}

bool FoldedNameSet::insertHashed(std::string_view name, std::size_t hash) {
  // Room for one more, at most half the slots used, so that probes stay short; and the bytes of
  // removed names never more than those of the live ones, so that a folder whose files come
  // and go takes no more room as time goes on.
  if ((used_ + 1) * 2 > slots_.size() ||
      (garbage_ > kSmallGarbage && garbage_ * 2 > names_.size())) {
    std::size_t capacity = 16;
    while ((live_ + 1) * 4 > capacity) capacity *= 2;
    rebuild(capacity);
  }
  uint32_t low = static_cast<uint32_t>(hash);
  std::size_t mask = slots_.size() - 1;
  std::size_t free = SIZE_MAX;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.offset == kEmpty) {
      if (free == SIZE_MAX) free = i;
      break;
    }
    if (slot.offset == kRemoved) {
      if (free == SIZE_MAX) free = i;
      continue;
    }
    if (slot.hash == low && nameAt(slot.offset) == name) return true;
  }
  if (names_.size() + name.size() + 1 >= kRemoved) return false;
  if (slots_[free].offset == kEmpty) ++used_;
  slots_[free] = Slot{static_cast<uint32_t>(names_.size()), low};
  names_.append(name);
  names_.push_back('\0');
  ++live_;
  return true;
}

void FoldedNameSet::erase(std::string_view name) {
  if (slots_.empty()) return;
  std::size_t hash = hashOf(name);
  uint32_t low = static_cast<uint32_t>(hash);
  std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask; slots_[i].offset != kEmpty; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.offset != kRemoved && slot.hash == low && nameAt(slot.offset) == name) {
      slot.offset = kRemoved;
      --live_;
      garbage_ += name.size() + 1;
      return;
    }
  }
}

void FoldedNameSet::clear() {
  names_ = std::string();
  slots_ = std::vector<Slot>();
  live_ = used_ = garbage_ = 0;
}

bool FoldedNameSet::contains(std::string_view name) const {
  if (slots_.empty()) return false;
  std::size_t hash = hashOf(name);
  uint32_t low = static_cast<uint32_t>(hash);
  std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask; slots_[i].offset != kEmpty; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.offset != kRemoved && slot.hash == low && nameAt(slot.offset) == name) return true;
  }
  return false;
}

void FoldedNameSet::reserve(std::size_t count) {
  std::size_t capacity = 16;
  while ((count + 1) * 4 > capacity) capacity *= 2;
  if (capacity > slots_.size()) rebuild(capacity);
}

std::optional<std::string> FoldedNameSet::firstVariantOf(std::string_view name) const {
  if (slots_.empty()) return std::nullopt;
  std::size_t hash = hashOf(name);
  uint32_t low = static_cast<uint32_t>(hash);
  std::size_t mask = slots_.size() - 1;
  std::optional<std::string_view> first;
  for (std::size_t i = hash & mask; slots_[i].offset != kEmpty; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.offset == kRemoved || slot.hash != low) continue;
    std::string_view candidate = nameAt(slot.offset);
    // std::string_view compares bytes as unsigned char: this is byte order.
    if (sameFolded(candidate, name) && (!first || candidate < *first)) first = candidate;
  }
  if (!first) return std::nullopt;
  return std::string(*first);
}

void FoldedNameSet::rebuild(std::size_t capacity) {
  std::vector<Slot> old = std::move(slots_);
  std::string oldNames;
  // The bytes are packed anew once removed names take as much room as the live ones.
  bool pack = garbage_ > 0 && garbage_ * 2 >= names_.size();
  if (pack) {
    oldNames = std::move(names_);
    // A copy of the right size: the block shrinks as well as it grows.
    names_ = std::string();
    names_.reserve(oldNames.size() - garbage_);
    garbage_ = 0;
  }
  slots_ = std::vector<Slot>(capacity, Slot{kEmpty, 0});
  used_ = live_;
  std::size_t mask = capacity - 1;
  for (const Slot& slot : old) {
    if (slot.offset == kEmpty || slot.offset == kRemoved) continue;
    Slot moved = slot;
    if (pack) {
      const char* start = oldNames.data() + slot.offset;
      moved.offset = static_cast<uint32_t>(names_.size());
      names_.append(start, std::strlen(start) + 1);
    }
    // The hash's low bits pick the first slot; they are all a table of up to 2^32 slots needs.
    std::size_t i = moved.hash & mask;
    while (slots_[i].offset != kEmpty) i = (i + 1) & mask;
    slots_[i] = moved;
  }
}

}  // namespace ari2xls
