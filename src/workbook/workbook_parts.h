#ifndef ARI2XLS_WORKBOOK_WORKBOOK_PARTS_H_
#define ARI2XLS_WORKBOOK_WORKBOOK_PARTS_H_

#include <array>
#include <string>
#include <string_view>

#include "workbook/part_text.h"
#include "workbook/workbook_contents.h"

namespace ari2xls {

/// One part of the workbook's package: its name in the archive and either its fixed text or the
/// function that writes it for a data set.
struct WorkbookPart {
  std::string_view name;
  std::string_view text;                                          ///< the part, when fixed
  void (*fill)(const WorkbookContents& contents, PartText& out);  ///< else appends it to `out`
};

/// Every part of the workbook, in the order the archive holds them: the package's content types
/// and relationships, the document properties, the workbook with its three sheets, the drawing
/// and chart of the series sheet, the shared strings and the styles.
extern const std::array<WorkbookPart, 15> kWorkbookParts;

// Each function appends its part's template with the data set's numbers and name filled in, and
// marks where the text turns from the template, the same in every workbook, to what changes and
// back (PartText::mark), so that the template is deflated once for the run.

/// Appends sheet `table`: the numbers of the table file's records in their cells.
void appendTableSheet(const WorkbookContents& contents, PartText& out);
/// Appends sheet `series`: the header row, frozen, the 60 kept channels, and the anchor of the
/// chart.
void appendSeriesSheet(const WorkbookContents& contents, PartText& out);
/// Appends sheet `data set`: a header row of labels over the data set's name and its labelled
/// numbers.
void appendDataSetSheet(const WorkbookContents& contents, PartText& out);
/// Appends the shared strings: the header rows' texts, the data set's name and the text of an
/// infinite zero point.
void appendSharedStrings(const WorkbookContents& contents, PartText& out);
/// Appends the XY chart of the three series against the channel numbers, with the values of its
/// ranges cached as the sheet holds them.
void appendChart(const WorkbookContents& contents, PartText& out);

/// Appends `text` (UTF-8) as the characters of an XML element: `&`, `<` and `>` as references, a
/// control character as `_xHHHH_`, and an underscore that would start such an escape as `_x005F_`,
/// so that a reader shows exactly `text`.
void appendXmlText(std::string_view text, PartText& out);

}  // namespace ari2xls

#endif  // ARI2XLS_WORKBOOK_WORKBOOK_PARTS_H_
