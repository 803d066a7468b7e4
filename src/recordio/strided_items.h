#ifndef ARI2XLS_RECORDIO_STRIDED_ITEMS_H_
#define ARI2XLS_RECORDIO_STRIDED_ITEMS_H_

#include <cstddef>

namespace ari2xls {

/// Items of one statement that lie at equal distances in memory, such as a column of a table
/// stored row by row: `count` of them, the first at `first`, each `stride` elements after the
/// one before.
template <typename T>
struct StridedItems {
  T* first = nullptr;
  std::size_t count = 0;
  std::ptrdiff_t stride = 1;

  /// Item `i`, counted from 0.
  T& operator[](std::size_t i) const { return first[static_cast<std::ptrdiff_t>(i) * stride]; }
};

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_STRIDED_ITEMS_H_
