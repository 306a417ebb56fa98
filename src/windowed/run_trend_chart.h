// The chart of Run History: the job's newest runs oldest first, each a bar of its duration in
// the colour of its result, the chosen line's duration in each run as a line over them, and a
// mark on every run and line point more than twice its median. Hovering shows the run's start
// and result; a click chooses the run. What it shows comes from the widget-free RunTrend.
#pragma once

#include <QString>
#include <QtCharts/QChartView>
#include <optional>
#include <vector>

#include "editor/run_trend.h"

namespace zeljob {

class RunTrendChart : public QChartView {
  Q_OBJECT

 public:
  explicit RunTrendChart(QWidget* parent);

  // Shows the trend of these runs (a listing's, newest first), without a line.
  void ShowRuns(const std::vector<HistoryRun>& runs);
  // Adds the durations of this line in each run; nothing takes the line away.
  void ShowLine(const std::optional<TrendLineKey>& line);
  // Sets the chosen run (its index in the listing) apart from the others.
  void ShowChosenRun(std::optional<std::size_t> run);

  const RunTrend& Trend() const { return trend_; }
  const std::optional<TrendLineKey>& Line() const { return line_; }
  // Where the bar of a point stands in the view, for a pointer over it.
  QPoint PointPosition(std::size_t point) const;
  // The text of the tooltip shown last.
  const QString& HoverShown() const { return hover_; }

 signals:
  // A click on a run's bar or on the line above it: the run's index in the listing.
  void RunClicked(std::size_t run);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Rebuild();
  void Hover(std::size_t point, bool line);
  void Click(std::size_t point);

  RunTrend trend_;
  std::optional<TrendLineKey> line_;
  std::optional<std::size_t> chosen_;  // its point
  double scale_ = 1;                   // seconds in one unit of the value axis
  QString hover_;
};

}  // namespace zeljob
