#ifndef ARI2XLS_HOSTFS_FOLDED_NAME_SET_H_
#define ARI2XLS_HOSTFS_FOLDED_NAME_SET_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ari2xls {

/// The entry names of one folder, found by a name that differs from them only in ASCII letter
/// case. The names stand one after the other in one block of bytes and an open-addressing table
/// points into it, so an entry costs its name, a NUL and about a dozen bytes of table: a folder
/// of 100,000 entries takes a few MiB and no allocation per name.
class FoldedNameSet {
 public:
  /// An empty set; with `codePage932` the names are code page 932 bytes, whose trail bytes are
  /// never letters.
  explicit FoldedNameSet(bool codePage932);

  /// Adds `name` unless it is there already. False when the set cannot hold it (4 GiB of names).
  bool insert(std::string_view name);
  /// Adds each of `names` in turn as insert() does; false, having added those before it, at the
  /// first the set cannot hold. The table's slots are fetched ahead of their names, so that a
  /// large folder is not learnt one cache miss at a time.
  bool insertAll(std::span<const std::string_view> names);
  /// Removes `name` if it is there.
  void erase(std::string_view name);
  /// Removes every name.
  void clear();
  /// Makes room for about `count` names, so that filling the set builds its table once.
  void reserve(std::size_t count);
  /// Whether the set holds exactly `name`.
  bool contains(std::string_view name) const;
  /// The first name in byte order that differs from `name` only in ASCII letter case (`name`
  /// itself included), or nullopt.
  std::optional<std::string> firstVariantOf(std::string_view name) const;
  /// How many names the set holds.
  std::size_t size() const { return live_; }
  /// The bytes of memory the set holds.
  std::size_t bytesHeld() const { return names_.capacity() + slots_.capacity() * sizeof(Slot); }

 private:
  /// A slot of the table: where a name starts in names_ and the low bits of its folded hash.
  struct Slot {
    uint32_t offset;  ///< where the name starts, or kEmpty or kRemoved
    uint32_t hash;    ///< the low 32 bits of hashIgnoringAsciiCase()
  };
  /// The offset of a slot that never held a name: a probe ends there.
  static constexpr uint32_t kEmpty = UINT32_MAX;
  /// The offset of a slot whose name was removed: a probe goes on past it.
  static constexpr uint32_t kRemoved = UINT32_MAX - 1;

  /// The name that starts at `offset`.
  std::string_view nameAt(uint32_t offset) const;
  /// The folded hash of `name`.
  std::size_t hashOf(std::string_view name) const;
  /// Whether `a` and `b` differ only in ASCII letter case.
  bool sameFolded(std::string_view a, std::string_view b) const;
  /// insert() of `name` whose folded hash is `hash`.
  bool insertHashed(std::string_view name, std::size_t hash);
  /// Builds the table anew with room for `capacity` slots (a power of two), dropping the removed
  /// names from the bytes.
  void rebuild(std::size_t capacity);

  bool codePage932_;         ///< names are code page 932 bytes
  std::string names_;        ///< every name, each followed by a NUL
  std::vector<Slot> slots_;  ///< a power of two in size, or empty
  std::size_t live_ = 0;     ///< slots that hold a name
  std::size_t used_ = 0;     ///< slots that hold a name or a removal
  std::size_t garbage_ = 0;  ///< bytes of removed names in names_
};

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_FOLDED_NAME_SET_H_
