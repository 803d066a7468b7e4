#include "workbook/workbook_file.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <string>

#include "workbook/quiet_library_messages.h"
#include "workbook/workbook_failure.h"
#include "workbook/xlsx_writer_library.h"

namespace ari2xls {
namespace {

constexpr char kTableSheet[] = "table";
constexpr char kSeriesSheet[] = "series";
/// The column of the labels beside the series (F), the numbers one to the right of it.
constexpr lxw_col_t kLabelColumn = 5;
/// Where the chart's top left corner stands: column I of the second row.
constexpr lxw_row_t kChartRow = 1;
constexpr lxw_col_t kChartColumn = 8;

/// Whether libxlsxwriter's `error` comes of a failed call to the system, whose errno then
/// tells why (a full disk, a file-size limit, ...).
bool isSystemFailure(lxw_error error) {
  switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
      return true;
    default:
      return false;
  }
}

/// A workbook handle that is closed, and so freed, on every path.
class Workbook {
 public:
  Workbook(const XlsxWriterLibrary& x, const std::string& hostPath) : x_(x) {
    lxw_workbook_options options = {};
    options.constant_memory = 0;
    // Without a directory of its own, libxlsxwriter keeps each part of the file in a working file
    // of its own in $TMPDIR (or /tmp): a named file that it removes as soon as it has opened it,
    // so that a process ended meanwhile leaves nothing behind but in that moment.
    options.tmpdir = nullptr;
    options.use_zip64 = 0;
    handle_ = x_.workbookNewOpt(hostPath.c_str(), &options);
  }
  ~Workbook() {
    if (handle_ != nullptr) x_.workbookClose(handle_);
  }
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  lxw_workbook* get() const { return handle_; }
  /// Writes the file and frees the workbook: LXW_NO_ERROR or why it failed.
  lxw_error close() {
    lxw_error error = x_.workbookClose(handle_);
    handle_ = nullptr;
    return error;
  }

 private:
  const XlsxWriterLibrary& x_;
  lxw_workbook* handle_ = nullptr;
};

void writeTableSheet(const XlsxWriterLibrary& x, lxw_worksheet* sheet,
                     const WorkbookContents& contents) {
  for (int row = 0; row < kTableSheetRows; ++row) {
    const std::vector<int16_t>& cells = contents.tableRows[row];
    for (std::size_t column = 0; column < cells.size(); ++column) {
      x.worksheetWriteNumber(sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                             cells[column], nullptr);
    }
  }
}

/// A number of the labelled cells; an infinite zero point has no number in a workbook, so it
/// stands there as text.
void writeLabelledNumber(const XlsxWriterLibrary& x, lxw_worksheet* sheet, lxw_row_t row,
                         double value) {
  if (std::isfinite(value)) {
    x.worksheetWriteNumber(sheet, row, kLabelColumn + 1, value, nullptr);
  } else {
    x.worksheetWriteString(sheet, row, kLabelColumn + 1, value < 0 ? "-Infinity" : "Infinity",
                           nullptr);
  }
}

void writeSeriesSheet(const XlsxWriterLibrary& x, lxw_worksheet* sheet,
                      const WorkbookContents& contents, lxw_format* bold) {
  for (std::size_t column = 0; column < kSeriesHeader.size(); ++column) {
    x.worksheetWriteString(sheet, 0, static_cast<lxw_col_t>(column),
                           std::string(kSeriesHeader[column]).c_str(), bold);
  }
  x.worksheetWriteString(sheet, 0, kLabelColumn, "Data set", bold);
  x.worksheetWriteString(sheet, 0, kLabelColumn + 1, contents.title.c_str(), nullptr);
  for (std::size_t i = 0; i < contents.labelledNumbers.size(); ++i) {
    const auto row = static_cast<lxw_row_t>(i + 1);
    x.worksheetWriteString(sheet, row, kLabelColumn,
                           std::string(contents.labelledNumbers[i].label).c_str(), bold);
    writeLabelledNumber(x, sheet, row, contents.labelledNumbers[i].value);
  }
  for (std::size_t i = 0; i < contents.seriesRows.size(); ++i) {
    const SeriesRow& series = contents.seriesRows[i];
    const auto row = static_cast<lxw_row_t>(i + 1);
    x.worksheetWriteNumber(sheet, row, 0, series.channel, nullptr);
    for (std::size_t k = 0; k < series.values.size(); ++k) {
      x.worksheetWriteNumber(sheet, row, static_cast<lxw_col_t>(k + 1), series.values[k], nullptr);
    }
  }
  x.worksheetSetColumn(sheet, 0, 3, 11, nullptr);
  x.worksheetSetColumn(sheet, kLabelColumn, kLabelColumn, 11, nullptr);
  x.worksheetSetColumn(sheet, kLabelColumn + 1, kLabelColumn + 1, 14, nullptr);
  // Printed, the series and their chart fit one landscape page.
  x.worksheetSetLandscape(sheet);
  x.worksheetFitToPages(sheet, 1, 1);
}

/// The line chart of the three series against the channel numbers, titled with the data set's
/// name (from its cell, so that no name is ever taken for a formula).
void addSeriesChart(const XlsxWriterLibrary& x, lxw_workbook* workbook, lxw_worksheet* sheet) {
  lxw_chart* chart = x.workbookAddChart(workbook, LXW_CHART_LINE);
  const std::string lastRow = std::to_string(kReducedChannelCount + 1);
  const std::string categories = std::string("=") + kSeriesSheet + "!$A$2:$A$" + lastRow;
  for (char column : {'B', 'C', 'D'}) {
    const std::string values =
        std::string("=") + kSeriesSheet + "!$" + column + "$2:$" + column + "$" + lastRow;
    lxw_chart_series* series = x.chartAddSeries(chart, categories.c_str(), values.c_str());
    x.chartSeriesSetNameRange(series, kSeriesSheet, 0, static_cast<lxw_col_t>(column - 'A'));
  }
  x.chartTitleSetNameRange(chart, kSeriesSheet, 0, kLabelColumn + 1);
  x.chartAxisSetName(chart->x_axis, "Channel");
  // Sixty numbers side by side would overlap: every fifth channel is labelled, and where a
  // program labels them all they stand upright.
  x.chartAxisSetIntervalUnit(chart->x_axis, 5);
  lxw_chart_font upright = {};
  upright.rotation = -90;
  x.chartAxisSetNumFont(chart->x_axis, &upright);
  x.chartAxisSetName(chart->y_axis, "Value");
  x.chartLegendSetPosition(chart, LXW_CHART_LEGEND_BOTTOM);
  lxw_chart_options options = {};
  options.x_scale = 1.9;
  options.y_scale = 2.8;
  x.worksheetInsertChartOpt(sheet, kChartRow, kChartColumn, chart, &options);
}

}  // namespace

bool workbookFilesWritten() { return true; }

void writeWorkbookFile(const WorkbookContents& contents, const std::string& hostPath,
                       std::string_view dosName) {
  std::string reason;
  const XlsxWriterLibrary* library = xlsxWriterLibrary(reason);
  if (library == nullptr) raiseWorkbookFailure(dosName, 0, reason);
  const XlsxWriterLibrary& x = *library;
  // The library's own messages would stand beside the one line that says which workbook and
  // why; they stay off the terminal until the workbook is freed, on every path.
  QuietLibraryMessages quiet;
  Workbook workbook(x, hostPath);
  if (workbook.get() == nullptr) raiseWorkbookFailure(dosName, 0, "no workbook could be started");
  lxw_worksheet* table = x.workbookAddWorksheet(workbook.get(), kTableSheet);
  lxw_worksheet* series = x.workbookAddWorksheet(workbook.get(), kSeriesSheet);
  lxw_format* bold = x.workbookAddFormat(workbook.get());
  if (table == nullptr || series == nullptr || bold == nullptr) {
    raiseWorkbookFailure(dosName, 0, "no sheet could be added");
  }
  x.formatSetBold(bold);
  writeTableSheet(x, table, contents);
  writeSeriesSheet(x, series, contents, bold);
  addSeriesChart(x, workbook.get(), series);
  // The workbook opens on the sheet that shows the data set at a glance.
  x.worksheetActivate(series);
  errno = 0;
  const lxw_error error = workbook.close();
  const int systemError = errno;
  if (error != LXW_NO_ERROR && isSystemFailure(error) && systemError != 0) {
    raiseWorkbookFailure(dosName, static_cast<uint32_t>(systemError));
  }
  if (error != LXW_NO_ERROR) raiseWorkbookFailure(dosName, 0, x.strerror(error));
}

}  // namespace ari2xls
