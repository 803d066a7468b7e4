#ifndef ARI2XLS_WORKBOOK_XLSX_WRITER_LIBRARY_H_
#define ARI2XLS_WORKBOOK_XLSX_WRITER_LIBRARY_H_

#include <xlsxwriter.h>

#include <string>

namespace ari2xls {

/// The functions of libxlsxwriter that the workbook writer calls. The library is loaded at the
/// first workbook rather than linked: it brings libminizip, libcrypto and libz along, whose
/// loading and binding would otherwise lengthen every start of the converter, with or without
/// --workbook.
struct XlsxWriterLibrary {
  decltype(&::workbook_new_opt) workbookNewOpt;
  decltype(&::workbook_close) workbookClose;
  decltype(&::workbook_add_worksheet) workbookAddWorksheet;
  decltype(&::workbook_add_format) workbookAddFormat;
  decltype(&::workbook_add_chart) workbookAddChart;
  decltype(&::format_set_bold) formatSetBold;
  decltype(&::worksheet_write_number) worksheetWriteNumber;
  decltype(&::worksheet_write_string) worksheetWriteString;
  decltype(&::worksheet_set_column) worksheetSetColumn;
  decltype(&::worksheet_set_landscape) worksheetSetLandscape;
  decltype(&::worksheet_fit_to_pages) worksheetFitToPages;
  decltype(&::worksheet_activate) worksheetActivate;
  decltype(&::worksheet_insert_chart_opt) worksheetInsertChartOpt;
  decltype(&::chart_add_series) chartAddSeries;
  decltype(&::chart_series_set_name_range) chartSeriesSetNameRange;
  decltype(&::chart_title_set_name_range) chartTitleSetNameRange;
  decltype(&::chart_axis_set_name) chartAxisSetName;
  decltype(&::chart_axis_set_interval_unit) chartAxisSetIntervalUnit;
  decltype(&::chart_axis_set_num_font) chartAxisSetNumFont;
  decltype(&::chart_legend_set_position) chartLegendSetPosition;
  decltype(&::lxw_strerror) strerror;
};

/// libxlsxwriter, loaded once for the whole run: the library, or nullptr with why it could not
/// be loaded in `reason`.
const XlsxWriterLibrary* xlsxWriterLibrary(std::string& reason);

/// Loads the library of the file name `soname` into `library`: true, or false with the loader's
/// reason in `reason` (the library is then unloaded again).
bool loadXlsxWriterLibrary(const char* soname, XlsxWriterLibrary& library, std::string& reason);

}  // namespace ari2xls

#endif  // ARI2XLS_WORKBOOK_XLSX_WRITER_LIBRARY_H_
