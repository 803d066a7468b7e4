#ifndef ARI2XLS_WORKBOOK_WORKBOOK_FILE_H_
#define ARI2XLS_WORKBOOK_WORKBOOK_FILE_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/part_deflater.h"
#include "workbook/part_text.h"
#include "workbook/workbook_contents.h"
#include "workbook/workbook_parts.h"
#include "workbook/zip_archive.h"

namespace ari2xls {

/// Makes the bytes of a data set's workbook, an Office Open XML file: sheets `table`, `data set`
/// and `series` with its XY chart, opened on the series. Each part is its template with the
/// data set's numbers and name filled in; what the templates hold alike in every workbook is
/// deflated at the first workbook and kept, so that a workbook deflates only what changes. The
/// compressor and the buffers are kept for the next workbook.
class WorkbookFile {
 public:
  WorkbookFile();

  /// The workbook of `contents`, valid until the next call; raises DataSetOutputFailure naming
  /// `dosName` when it cannot be made.
  std::string_view build(const WorkbookContents& contents, std::string_view dosName);

  /// Whether this build makes workbooks: false where it was configured without zlib, and build()
  /// then always fails.
  static bool available() { return PartDeflater::available(); }

 private:
  ZipArchive archive_;
  PartDeflater deflater_;
  PartText part_;  ///< the text of the part being filled in
  /// For each part, what its template holds alike in every workbook, deflated.
  std::array<std::vector<DeflatedPiece>, kWorkbookParts.size()> pieces_;
};

/// Whether this build writes workbook files: false where it was configured without zlib.
inline bool workbookFilesWritten() { return WorkbookFile::available(); }

}  // namespace ari2xls

#endif  // ARI2XLS_WORKBOOK_WORKBOOK_FILE_H_
