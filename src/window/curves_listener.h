#ifndef ARI2XLS_WINDOW_CURVES_LISTENER_H_
#define ARI2XLS_WINDOW_CURVES_LISTENER_H_

#include <functional>
#include <string>

#include "driver/table_file_listener.h"
#include "window/data_set_curves.h"

namespace ari2xls {

/// Hands the curves of every table file written to the window's chart pane, then tells the
/// listener after it (the workbook's saver, when there is one).
class CurvesListener : public TableFileListener {
 public:
  /// Takes the curves on the program's thread; must not wait for the window.
  using Show = std::function<void(DataSetCurves curves)>;

  /// Shows through `show`, then tells `next` (null: nobody).
  CurvesListener(Show show, TableFileListener* next) : show_(std::move(show)), next_(next) {}

  void tableFileWritten(const WrittenTable& table) override;
  std::string fileBeside(const DataSetNames& names) const override;

 private:
  Show show_;
  TableFileListener* next_;
};

}  // namespace ari2xls

#endif  // ARI2XLS_WINDOW_CURVES_LISTENER_H_
