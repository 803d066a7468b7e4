// The curves pane beside Graphic1: what it draws of a converted data set, and the pane in the
// frame. Runs under the offscreen platform.

#include <QAction>
#include <QChart>
#include <QDockWidget>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QTest>
#include <QValueAxis>
#include <cmath>
#include <limits>
#include <vector>

#include "driver/data_set_names.h"
#include "driver/table_file_listener.h"
#include "window/curves_listener.h"
#include "window/curves_pane.h"
#include "window/window_session.h"

using ari2xls::CurvesPane;
using ari2xls::testing::WindowSession;

namespace {

// The channels a table keeps: 1 to 64 without the four dropped ones.
std::vector<int> keptChannels() {
  std::vector<int> channels;
  for (int channel = 1; channel <= 64; ++channel) {
    if (channel != 25 && channel != 32 && channel != 39 && channel != 46) {
      channels.push_back(channel);
    }
  }
  return channels;
}

// The names the legend shows.
QStringList legendNames(const QChart& chart) {
  QStringList names;
  for (QLegendMarker* marker : chart.legend()->markers()) {
    if (marker->isVisible()) names.append(marker->label());
  }
  return names;
}

// The points of curve `curve`, its lines one after another.
QList<QPointF> pointsOf(const CurvesPane& pane, int curve) {
  QList<QPointF> points;
  for (QLineSeries* line : pane.linesOf(curve)) points += line->points();
  return points;
}

}  // namespace

class CurvesPaneTest : public QObject {
  Q_OBJECT

 private slots:
  void curvesFollowTheTrueChannelsWithGapsWhereChannelsWereDropped();
  void paneShowsEachDataSetConvertedAndViewCurvesHidesIt();
};

void CurvesPaneTest::curvesFollowTheTrueChannelsWithGapsWhereChannelsWereDropped() {
  // A table whose cells say where they are, and the cells a table file turns into other
  // numbers: a fraction, NaN, beyond the 16-bit range.
  ari2xls::DataSetNames names;
  ari2xls::BaseNameField base;
  base.assign("run8");
  ari2xls::buildDataSetNames(base, names);
  ari2xls::HeaderWords header;
  ari2xls::ReducedTable reduced;
  for (int row = 1; row <= 60; ++row) {
    reduced.at(row, 1) = static_cast<float>(row * 3);
    reduced.at(row, 2) = static_cast<float>(-row) - 0.75f;
    reduced.at(row, 3) = static_cast<float>(row * 100);
  }
  reduced.at(2, 3) = std::numeric_limits<float>::quiet_NaN();
  reduced.at(3, 3) = 40000.0f;
  std::vector<ari2xls::DataSetCurves> told;
  ari2xls::CurvesListener listener([&](ari2xls::DataSetCurves curves) { told.push_back(curves); },
                                   nullptr);
  listener.tableFileWritten(ari2xls::WrittenTable{names, header, 0.0f, reduced});
  QCOMPARE(told.size(), std::size_t{1});
  QCOMPARE(told[0].title, std::string("run8"));

  CurvesPane pane;
  pane.show();
  QVERIFY(QTest::qWaitForWindowExposed(&pane));
  pane.showCurves(QStringLiteral("run8"), told[0]);
  QCOMPARE(pane.chart()->title(), QStringLiteral("run8"));
  QTRY_COMPARE(legendNames(*pane.chart()),
               (QStringList{QStringLiteral("Series 1"), QStringLiteral("Series 2"),
                            QStringLiteral("Difference")}));
  QCOMPARE(pane.channelAxis()->titleText(), QStringLiteral("Channel"));
  QCOMPARE(pane.valueAxis()->titleText(), QStringLiteral("Value"));
  QCOMPARE(pane.channelAxis()->min(), 1.0);
  QCOMPARE(pane.channelAxis()->max(), 64.0);

  std::vector<int> channels = keptChannels();
  for (int curve = 0; curve < CurvesPane::kCurves; ++curve) {
    // A line each run of channels between the dropped ones: no line crosses a gap.
    QCOMPARE(pane.linesOf(curve).size(), 5);
    for (QLineSeries* line : pane.linesOf(curve)) {
      QList<QPointF> points = line->points();
      for (qsizetype i = 1; i < points.size(); ++i) {
        QCOMPARE(points[i].x() - points[i - 1].x(), 1.0);
      }
    }
    QList<QPointF> points = pointsOf(pane, curve);
    QCOMPARE(points.size(), qsizetype{60});
    for (int row = 1; row <= 60; ++row) {
      QCOMPARE(points[row - 1].x(), static_cast<double>(channels[row - 1]));
    }
  }
  // The values as the table file holds them.
  QCOMPARE(pointsOf(pane, 0)[59].y(), 180.0);
  QCOMPARE(pointsOf(pane, 1)[0].y(), -1.0);
  QCOMPARE(pointsOf(pane, 2)[0].y(), 100.0);
  QCOMPARE(pointsOf(pane, 2)[1].y(), 0.0);
  QCOMPARE(pointsOf(pane, 2)[2].y(), 32767.0);
  QVERIFY(pane.valueAxis()->min() <= -60.0);
  QVERIFY(pane.valueAxis()->max() >= 32767.0);

  // The next data set takes the place of the last one.
  told[0].values.fill({5, 6, 7});
  pane.showCurves(QStringLiteral("next"), told[0]);
  QCOMPARE(pane.chart()->title(), QStringLiteral("next"));
  QCOMPARE(pane.chart()->series().size(), 15);
  QCOMPARE(pointsOf(pane, 2)[2].y(), 7.0);
}

void CurvesPaneTest::paneShowsEachDataSetConvertedAndViewCurvesHidesIt() {
  WindowSession session;
  session.start();
  ari2xls::FrameWindow& window = session.window();
  QTRY_VERIFY(window.curvesDock()->isVisible());
  QVERIFY(window.curvesAction()->isChecked());
  QVERIFY(window.curves().chart()->series().isEmpty());
  QTRY_COMPARE(window.pendingText(), QStringLiteral("Input pending in Graphic1"));
  session.typeLine(QStringLiteral("abc"));
  QTRY_COMPARE(window.curves().chart()->title(), QStringLiteral("abc"));
  QCOMPARE(pointsOf(window.curves(), 0).size(), qsizetype{60});
  // Beside Graphic1, not over it.
  QWidget* graphic1 = session.dialogue()->parentWidget();
  QRect left(graphic1->mapTo(&window, QPoint(0, 0)), graphic1->size());
  QRect right(window.curvesDock()->mapTo(&window, QPoint(0, 0)), window.curvesDock()->size());
  QVERIFY(!left.intersects(right));
  QVERIFY(left.right() < right.left());

  window.curvesAction()->trigger();
  QTRY_VERIFY(!window.curvesDock()->isVisible());
  window.curvesAction()->trigger();
  QTRY_VERIFY(window.curvesDock()->isVisible());
}

int runCurvesPaneTests(int argc, char** argv) {
  CurvesPaneTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "curves_pane_test.moc"
