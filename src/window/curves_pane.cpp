#include "window/curves_pane.h"

#include <QChart>
#include <QColor>
#include <QFont>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QValueAxis>
#include <algorithm>

namespace ari2xls {
namespace {

// One colour a curve, the same for every piece of it.
const QColor kCurveColours[CurvesPane::kCurves] = {
    QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28), QColor(0x2c, 0xa0, 0x2c)};

}  // namespace

CurvesPane::CurvesPane(QWidget* parent) : QChartView(parent) {
  setRenderHint(QPainter::Antialiasing);
  auto* chart = new QChart();
  chart->setTitle(tr("No data set converted yet"));
  QFont titleFont = chart->titleFont();
  titleFont.setBold(true);
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
  chart->setTitleFont(titleFont);
  chart->legend()->setAlignment(Qt::AlignBottom);
  channelAxis_ = new QValueAxis(chart);
  channelAxis_->setTitleText(tr("Channel"));
  channelAxis_->setLabelFormat(QStringLiteral("%d"));
  channelAxis_->setRange(1, kChannelCount);
  channelAxis_->setTickCount(8);
  channelAxis_->setMinorTickCount(1);
  valueAxis_ = new QValueAxis(chart);
  valueAxis_->setTitleText(tr("Value"));
  valueAxis_->setLabelFormat(QStringLiteral("%d"));
  chart->addAxis(channelAxis_, Qt::AlignBottom);
  chart->addAxis(valueAxis_, Qt::AlignLeft);
  // The view starts with a chart of its own and only lets go of it for this one: it is deleted
  // here, or it would stay for the life of the process.
  QChart* first = this->chart();
  setChart(chart);
  delete first;
  setMinimumSize(360, 280);
}

void CurvesPane::showCurves(const QString& title, const DataSetCurves& curves) {
  QChart* shown = chart();
  for (QList<QLineSeries*>& lines : lines_) {
    for (QLineSeries* line : lines) {
      shown->removeSeries(line);
      delete line;
    }
    lines.clear();
  }
  const QString names[kCurves] = {tr("Series 1"), tr("Series 2"), tr("Difference")};
  int lowest = 0;
  int highest = 0;
  for (int curve = 0; curve < kCurves; ++curve) {
    QLineSeries* line = nullptr;
    int previous = 0;
    for (int kept = 0; kept < kReducedChannelCount; ++kept) {
      int channel = curves.channels[kept];
      int value = curves.values[kept][curve];
      // A dropped channel is a gap: the line stops before it and a new one starts after it.
      if (line == nullptr || channel != previous + 1) {
        line = new QLineSeries();
        line->setName(names[curve]);
        QPen pen(kCurveColours[curve]);
        pen.setWidthF(2.0);
        line->setPen(pen);
        lines_[curve].append(line);
      }
      line->append(channel, value);
      previous = channel;
      if (curve == 0 && kept == 0) lowest = highest = value;
      lowest = std::min(lowest, value);
      highest = std::max(highest, value);
    }
  }
  for (int curve = 0; curve < kCurves; ++curve) {
    for (QLineSeries* line : lines_[curve]) {
      shown->addSeries(line);
      line->attachAxis(channelAxis_);
      line->attachAxis(valueAxis_);
      // The legend names each curve once.
      if (line != lines_[curve].first()) {
        for (QLegendMarker* marker : shown->legend()->markers(line)) marker->setVisible(false);
      }
    }
  }
  if (lowest == highest) {
    --lowest;
    ++highest;
  }
  valueAxis_->setRange(lowest, highest);
  valueAxis_->applyNiceNumbers();
  shown->setTitle(title);
}

}  // namespace ari2xls
