/*
 * Turns a RunTrend into a Qt chart and turns pointer events on it back into points of that trend.
 * The trend, the chosen line and the chosen run are the state; when one of them or the palette
 * changes, the chart is built anew from them and swapped in, not patched. A point's index serves
 * as its x value, so bars, line and marks share positions, and a hover or click finds its run by
 * that index. Durations are divided by one common scale, which is kept for mapping points to view
 * positions later.
 */
#include "windowed/run_trend_chart.h"

#include <QCursor>
#include <QEvent>
#include <QToolTip>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <array>
#include <cmath>

#include "windowed/palette_colours.h"

namespace zeljob {
namespace {

struct OutcomeLook {
  RunOutcome outcome;
  const char* name;
  Signal signal;
};
// The order here is the order of the bar sets. A run whose outcome had no entry would get no bar.
constexpr std::array<OutcomeLook, 4> kOutcomes = {{
    {RunOutcome::kWithoutErrors, "Without errors", Signal::Ok},
    {RunOutcome::kWithErrors, "With error(s)", Signal::Warning},
    {RunOutcome::kFatal, "Fatal error", Signal::Error},
    {RunOutcome::kNoResult, "No result", Signal::Muted},
}};

// The unit the axis counts in: seconds for short runs, else minutes or hours.
struct Scale {
  double seconds;
  const char* name;
};
// A unit is taken from two of it upwards: 7200 s gives hours, 7199 s minutes, and 119 s stays in
// seconds.
Scale ScaleFor(double longest) {
  if (longest >= 2 * 3600) return {3600, "h"};
  if (longest >= 2 * 60) return {60, "min"};
  return {1, "s"};
}

// Rounds to the nearest point and clamps to the ends: with 5 points, 2.6 gives 3, -1 gives 0 and 7
// gives 4. count must not be 0, since count - 1 would wrap; the callers check that.
std::size_t PointAt(double x, std::size_t count) {
  const long rounded = std::lround(x);
  return rounded < 0 ? 0 : std::min(static_cast<std::size_t>(rounded), count - 1);
}

}  // namespace

RunTrendChart::RunTrendChart(QWidget* parent) : QChartView(parent) {
  setObjectName(QStringLiteral("RunTrendChart"));
  setAccessibleName(QStringLiteral("Durations of the newest runs"));
  setRenderHint(QPainter::Antialiasing);
  setMinimumHeight(220);
  Rebuild();
}

void RunTrendChart::changeEvent(QEvent* event) {
  QChartView::changeEvent(event);
  // The chart's colours are taken from the palette when it is built.
  if (event->type() == QEvent::PaletteChange) Rebuild();
}

// The line and the chosen point are dropped because they belong to the former trend; an old point
// index could mean another run in the new one.
void RunTrendChart::ShowRuns(const std::vector<HistoryRun>& runs) {
  trend_ = RunTrend(runs);
  line_.reset();
  chosen_.reset();
  Rebuild();
}

void RunTrendChart::ShowLine(const std::optional<TrendLineKey>& line) {
  if (line == line_) return;
  line_ = line;
  Rebuild();
}

// Takes an index of the listing but stores a point, which counts from the other end of time.
// Without a matching point no bar is set apart.
void RunTrendChart::ShowChosenRun(std::optional<std::size_t> run) {
  chosen_ = run ? trend_.PointOfRun(*run) : std::nullopt;
  Rebuild();
}

void RunTrendChart::Rebuild() {
  auto* chart = new QChart;
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->legend()->setShowToolTips(true);
  chart->setBackgroundBrush(palette().base());
  chart->setTitleBrush(palette().text());
  chart->legend()->setLabelColor(palette().color(QPalette::Text));
  const std::vector<TrendPoint>& runs = trend_.Runs();
  const std::size_t count = runs.size();
  chart->setTitle(count == 0 ? QStringLiteral("No runs to chart")
                             : QStringLiteral("Duration of the newest %1 run(s)").arg(count));
  std::vector<TrendPoint> line_points;
  if (line_) line_points = trend_.LineDurations(*line_);
  // Bars and line share one axis, so the longest of both picks the unit. A missing duration counts
  // as 0.
  double longest = 0;
  for (const TrendPoint& p : runs) longest = std::max(longest, p.seconds.value_or(0));
  for (const TrendPoint& p : line_points) longest = std::max(longest, p.seconds.value_or(0));
  const Scale scale = ScaleFor(longest);
  scale_ = scale.seconds;

  // One bar set per result, stacked: each run's bar has the colour of its result.
  auto* bars = new QStackedBarSeries;
  // Each set needs a value for every run, so it holds 0 where the outcome differs. A run of 30 s
  // without errors and a fatal one of 90 s give the sets 30, 0 and 0, 90; each stack is then as
  // high as its run's duration.
  for (const OutcomeLook& look : kOutcomes) {
    bool any = false;
    auto* set = new QBarSet(QString::fromLatin1(look.name));
    for (std::size_t p = 0; p < count; ++p) {
      const bool here = trend_.Outcome(p) == look.outcome;
      any = any || (here && runs[p].seconds.value_or(0) > 0);
      *set << (here ? runs[p].seconds.value_or(0) / scale.seconds : 0.0);
    }
    set->setColor(SignalBackground(look.signal));
    set->setBorderColor(SignalBackground(look.signal).darker(140));
    set->setSelectedColor(SignalBackground(look.signal).darker(170));
    if (chosen_ && trend_.Outcome(*chosen_) == look.outcome)
      set->selectBar(static_cast<int>(*chosen_));
    // The series takes ownership of an appended set. A set without a visible bar is deleted
    // instead, which also keeps its name out of the legend.
    if (any)
      bars->append(set);
    else
      delete set;
  }
  bars->setBarWidth(0.7);
  connect(bars, &QAbstractBarSeries::hovered, this, [this](bool on, int index, QBarSet*) {
    if (on) Hover(static_cast<std::size_t>(index), false);
  });
  connect(bars, &QAbstractBarSeries::clicked, this,
          [this](int index, QBarSet*) { Click(static_cast<std::size_t>(index)); });
  chart->addSeries(bars);

  auto* marks = new QScatterSeries;
  marks->setName(QStringLiteral("Run over twice the median"));
  marks->setMarkerShape(QScatterSeries::MarkerShapeTriangle);
  marks->setMarkerSize(13);
  marks->setColor(palette().color(QPalette::Text));
  marks->setBorderColor(palette().color(QPalette::Base));
  // A marked run must have a duration, as it is read here without a check.
  for (std::size_t p = 0; p < count; ++p)
    if (runs[p].marked) marks->append(static_cast<double>(p), *runs[p].seconds / scale.seconds);
  // Collected first and added after the bars, so that marks and line are drawn over them.
  QList<QAbstractSeries*> over_bars;
  if (marks->count() > 0)
    over_bars << marks;
  else
    delete marks;

  if (line_) {
    QString name = QStringLiteral("Line %1").arg(line_->number);
    if (line_->original_number != 0)
      name += QStringLiteral(" (repeats %1)").arg(line_->original_number);
    auto* line = new QLineSeries;
    line->setName(name);
    line->setPointsVisible(true);
    line->setColor(palette().color(QPalette::Highlight));
    QPen pen = line->pen();
    pen.setWidth(3);
    line->setPen(pen);
    auto* far = new QScatterSeries;
    far->setName(name + QStringLiteral(" over twice its median"));
    far->setMarkerShape(QScatterSeries::MarkerShapeStar);
    far->setMarkerSize(18);
    far->setColor(SignalBackground(Signal::Error));
    far->setBorderColor(SignalBackground(Signal::Error));
    // A run without a duration for this line gets no point, but later points keep their own x, so
    // the line spans the gap.
    for (std::size_t p = 0; p < line_points.size(); ++p) {
      if (!line_points[p].seconds) continue;
      const double y = *line_points[p].seconds / scale.seconds;
      line->append(static_cast<double>(p), y);
      if (line_points[p].marked) far->append(static_cast<double>(p), y);
    }
    // The star series is connected before it is known to stay; deleting it also drops its
    // connections.
    for (QXYSeries* s : {static_cast<QXYSeries*>(line), static_cast<QXYSeries*>(far)}) {
      connect(s, &QXYSeries::hovered, this, [this, count](const QPointF& at, bool on) {
        if (on && count > 0) Hover(PointAt(at.x(), count), true);
      });
      connect(s, &QXYSeries::clicked, this, [this, count](const QPointF& at) {
        if (count > 0) Click(PointAt(at.x(), count));
      });
    }
    over_bars << line;
    if (far->count() > 0)
      over_bars << far;
    else
      delete far;
  }
  for (QAbstractSeries* s : over_bars) chart->addSeries(s);

  auto* x = new QBarCategoryAxis;
  for (std::size_t p = 0; p < count; ++p) x->append(QString::fromStdString(trend_.Caption(p)));
  x->setLabelsAngle(-60);
  x->setTruncateLabels(false);
  auto* y = new QValueAxis;
  y->setTitleText(QStringLiteral("Duration (%1)").arg(QString::fromLatin1(scale.name)));
  // Leaves a tenth of headroom: 5400 s are 90 min, so the top is 99 before rounding to nice
  // numbers. With no duration at all the range is 0 to 1, not empty.
  y->setRange(0, longest > 0 ? longest / scale.seconds * 1.1 : 1);
  y->applyNiceNumbers();
  for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(x), static_cast<QAbstractAxis*>(y)}) {
    axis->setLabelsColor(palette().color(QPalette::Text));
    axis->setTitleBrush(palette().text());
    axis->setGridLineColor(palette().color(QPalette::Mid));
    axis->setLinePenColor(palette().color(QPalette::Mid));
  }
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  // Axes can be attached only once both they and the series belong to the chart.
  for (QAbstractSeries* s : chart->series()) {
    s->attachAxis(x);
    s->attachAxis(y);
  }
  // setChart gives up ownership of the chart it replaces, so the old one is deleted here, after
  // the swap.
  QChart* old = this->chart();
  setChart(chart);
  delete old;
}

// Uses scale_ of the last rebuild: a bar of 3600 s drawn in minutes is 60 high, so its middle is
// at 30.
QPoint RunTrendChart::PointPosition(std::size_t point) const {
  const std::vector<TrendPoint>& runs = trend_.Runs();
  // Half-way up the run's bar.
  const double y = point < runs.size() ? runs[point].seconds.value_or(0) / scale_ / 2 : 0;
  const QPointF at = chart()->mapToPosition(QPointF(static_cast<double>(point), y));
  return mapFromScene(chart()->mapToScene(at));
}

void RunTrendChart::Hover(std::size_t point, bool line) {
  if (point >= trend_.Runs().size()) return;
  hover_ = QString::fromStdString(line && line_ ? trend_.HoverText(point, *line_)
                                                : trend_.HoverText(point));
  QToolTip::showText(QCursor::pos(), hover_, this);
}

// Sends the run's index in the listing, not the point, which only this chart counts in.
void RunTrendChart::Click(std::size_t point) {
  if (point < trend_.Runs().size()) emit RunClicked(trend_.Runs()[point].run);
}

}  // namespace zeljob
