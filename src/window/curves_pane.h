#ifndef ARI2XLS_WINDOW_CURVES_PANE_H_
#define ARI2XLS_WINDOW_CURVES_PANE_H_

#include <QChartView>
#include <QList>
#include <QString>
#include <array>

#include "window/data_set_curves.h"

class QLineSeries;
class QValueAxis;

namespace ari2xls {

/// The chart beside Graphic1: the first series, the second series and their difference of the
/// last data set converted, over the true channel numbers, with a gap where a channel was
/// dropped; axis titles, a legend and the data set's name as the title.
class CurvesPane : public QChartView {
  Q_OBJECT

 public:
  /// The curves, in the order of DataSetCurves::values.
  static constexpr int kCurves = 3;

  /// A pane that shows no data set yet.
  explicit CurvesPane(QWidget* parent = nullptr);

  /// Shows `curves` under the title `title`, in place of what was shown.
  void showCurves(const QString& title, const DataSetCurves& curves);
  /// The lines curve `curve` is drawn with, one for each run of channels without a gap; the
  /// legend names the first.
  const QList<QLineSeries*>& linesOf(int curve) const { return lines_[curve]; }
  /// The channel axis and the value axis.
  QValueAxis* channelAxis() const { return channelAxis_; }
  QValueAxis* valueAxis() const { return valueAxis_; }

 private:
  std::array<QList<QLineSeries*>, kCurves> lines_;
  QValueAxis* channelAxis_ = nullptr;
  QValueAxis* valueAxis_ = nullptr;
};

}  // namespace ari2xls

#endif  // ARI2XLS_WINDOW_CURVES_PANE_H_
