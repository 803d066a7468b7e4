/*
 * Builds a workbook in memory, part by part: a part's text is fixed or filled in from the
 * contents, then deflated, then added to the archive, which is finished after the last one. The
 * pieces kept for deflating belong to a part by its index in kWorkbookParts.
 */
#include "workbook/workbook_file.h"

#include <new>

#include "hostfs/system_error_codes.h"
#include "workbook/workbook_failure.h"

namespace ari2xls {

WorkbookFile::WorkbookFile() = default;

std::string_view WorkbookFile::build(const WorkbookContents& contents, std::string_view dosName) {
  std::string reason;
  try {
    archive_.clear();
    for (std::size_t i = 0; i < kWorkbookParts.size(); ++i) {
      const WorkbookPart& part = kWorkbookParts[i];
      std::string_view text = part.text;
      std::span<const std::size_t> marks;
      if (part.fill != nullptr) {
        // The buffer is shared by the filled parts, so `text` and `marks` must be used up before
        // the next part clears it.
        part_.clear();
        part.fill(contents, part_);
        text = part_.view();
        marks = part_.marks();
      }
      uint32_t crc = 0;
      if (!deflater_.deflate(text, marks, pieces_[i], crc, reason)) {
        raiseWorkbookFailure(dosName, 0, reason);
      }
      // A part that deflating would not make smaller stands as it is.
      const std::string_view deflated = deflater_.deflated();
      const bool smaller = deflated.size() < text.size();
      if (!archive_.add(part.name, smaller ? ZipMethod::kDeflated : ZipMethod::kStored, crc,
                        text.size(), smaller ? deflated : text, reason)) {
        raiseWorkbookFailure(dosName, 0, reason);
      }
    }
    if (!archive_.finish(reason)) raiseWorkbookFailure(dosName, 0, reason);
  } catch (const std::bad_alloc&) {
    // No reason is given here: the system error alone tells that memory ran out.
    raiseWorkbookFailure(dosName, outOfMemoryError());
  }
  return archive_.bytes();
}

}  // namespace ari2xls
