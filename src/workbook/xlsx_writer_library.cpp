/*
 * Opens libxlsxwriter at run time and fills a table of function pointers from it, so callers reach
 * the library through that table. One function does the opening and binding for a given file name
 * and can be called repeatedly; the other wraps it so that the process tries its own library name
 * once and shares the outcome. A table counts as usable only when every function was found.
 */
#include "workbook/xlsx_writer_library.h"

#include <dlfcn.h>

#include <mutex>

namespace ari2xls {
namespace {

/// The library by its soname, the one whose header the writer is compiled against.
constexpr char kLibraryName[] = "libxlsxwriter.so." LXW_SOVERSION;

/// Looks up `symbol` in `handle` into `function`: false when it is missing.
template <typename Function>
bool bind(void* handle, const char* symbol, Function& function) {
  // The pointer type is deduced from the table's member and the cast checks nothing, so each
  // symbol string must name the function its member was declared from.
  function = reinterpret_cast<Function>(::dlsym(handle, symbol));
  return function != nullptr;
}

}  // namespace

// RTLD_NOW resolves the library's undefined functions here, so a missing dependency fails the load
// instead of a later call. After false, `l` may hold pointers into the unloaded library and must
// not be called through.
bool loadXlsxWriterLibrary(const char* soname, XlsxWriterLibrary& l, std::string& reason) {
  // Kept for the rest of the process: the run writes workbook after workbook.
  void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = ::dlerror();
    reason = error != nullptr ? error : soname;
    return false;
  }
  // The chain stops at the first missing symbol, which leaves that lookup's error as the one
  // dlerror() reports below.
  bool bound = bind(handle, "workbook_new_opt", l.workbookNewOpt) &&
               bind(handle, "workbook_close", l.workbookClose) &&
               bind(handle, "workbook_add_worksheet", l.workbookAddWorksheet) &&
               bind(handle, "workbook_add_format", l.workbookAddFormat) &&
               bind(handle, "workbook_add_chart", l.workbookAddChart) &&
               bind(handle, "format_set_bold", l.formatSetBold) &&
               bind(handle, "worksheet_write_number", l.worksheetWriteNumber) &&
               bind(handle, "worksheet_write_string", l.worksheetWriteString) &&
               bind(handle, "worksheet_set_column", l.worksheetSetColumn) &&
               bind(handle, "worksheet_set_landscape", l.worksheetSetLandscape) &&
               bind(handle, "worksheet_fit_to_pages", l.worksheetFitToPages) &&
               bind(handle, "worksheet_activate", l.worksheetActivate) &&
               bind(handle, "worksheet_insert_chart_opt", l.worksheetInsertChartOpt) &&
               bind(handle, "chart_add_series", l.chartAddSeries) &&
               bind(handle, "chart_series_set_name_range", l.chartSeriesSetNameRange) &&
               bind(handle, "chart_title_set_name_range", l.chartTitleSetNameRange) &&
               bind(handle, "chart_axis_set_name", l.chartAxisSetName) &&
               bind(handle, "chart_axis_set_interval_unit", l.chartAxisSetIntervalUnit) &&
               bind(handle, "chart_axis_set_num_font", l.chartAxisSetNumFont) &&
               bind(handle, "chart_legend_set_position", l.chartLegendSetPosition) &&
               bind(handle, "lxw_strerror", l.strerror);
  if (!bound) {
    // Read and copied before dlclose(), which may replace the loader's message.
    const char* error = ::dlerror();
    reason = error != nullptr ? error : std::string("a function is missing from ") + soname;
    ::dlclose(handle);
    return false;
  }
  return true;
}

const XlsxWriterLibrary* xlsxWriterLibrary(std::string& reason) {
  static std::once_flag once;
  static XlsxWriterLibrary library;
  static bool loaded = false;
  static std::string failure;
  // Threads arriving during the first load wait for it; a failed load is remembered, not retried,
  // and each later call gets the same reason.
  std::call_once(once, [] { loaded = loadXlsxWriterLibrary(kLibraryName, library, failure); });
  if (!loaded) reason = failure;
  return loaded ? &library : nullptr;
}

}  // namespace ari2xls
