// The chart of the "Run History" window on the offscreen platform: one bar per run in the
// colour of its result, marks on the runs and line points above twice their median, the chosen
// line's duration in each run, a click on a bar choosing its run, and the hover text.
#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidget>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QStackedBarSeries>
#include <cstdio>
#include <deque>
#include <filesystem>

#include "support/run_record_fixture.h"
#include "window_support.h"
#include "windowed/run_history_window.h"
#include "windowed/run_trend_chart.h"

namespace zeljob {
namespace {

// Run `day` of December takes `seconds` (under a minute), its line 10 `line10` of them; a run
// without a result is still going.
struct TrendWindow {
  test::TempDir dir;
  std::string log = dir / "log";
  std::string job = dir / "job.xml";
  std::deque<std::string> stamps;
  RunHistoryWindow history{nullptr};

  const char* Stamp(int day, int second) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "2026-12-%02dT02:00:%02d.000+01:00", day, second);
    return stamps.emplace_back(buf).c_str();
  }
  void Place(int day, int seconds, int line10, const char* result) {
    const std::string folder = log + "/202612" + (day < 10 ? "0" : "") + std::to_string(day);
    std::filesystem::create_directories(folder);
    const char* end = result != nullptr ? Stamp(day, seconds) : nullptr;
    std::vector<test::FixtureLine> lines;
    if (line10 > 0) lines.push_back({10, 0, "ok", Stamp(day, 0), Stamp(day, line10)});
    lines.push_back({20, 0, "ok", Stamp(day, 0), Stamp(day, 1)});
    test::WriteFile(folder + "/TarkJob~1_Run.json",
                    test::Record(job, Stamp(day, 0), end, end != nullptr ? "finished" : "running",
                                 result, lines));
  }
  void Open() {
    history.show();
    history.ShowHistory(log, job);
    EXPECT_TRUE(test::WaitUntil([&] { return !history.Reading(); }));
  }
  QChart* Chart() const { return history.Chart()->chart(); }
  template <class S>
  std::vector<S*> Series() const {
    std::vector<S*> out;
    for (QAbstractSeries* s : Chart()->series())
      if (auto* t = qobject_cast<S*>(s)) out.push_back(t);
    return out;
  }
  void ChooseLine(const QString& number) {
    QTreeWidget* lines = history.Lines();
    for (int i = 0; i < lines->topLevelItemCount(); ++i)
      if (lines->topLevelItem(i)->text(0) == number) lines->setCurrentItem(lines->topLevelItem(i));
  }
};

TEST(RunTrendWindow, BarsByResultMarksAndAClickChoosesTheRun) {
  TrendWindow w;
  w.Place(1, 10, 4, "Finished without errors");
  w.Place(2, 12, 5, "Finished with error(s)");
  w.Place(3, 40, 5, "Finished without errors");  // far above the median of 11
  w.Place(4, 11, 4, "Finished with fatal error");
  w.Place(5, 0, 0, nullptr);
  w.Open();
  ASSERT_EQ(w.history.Listing().runs.size(), 5u);

  auto* axis = qobject_cast<QBarCategoryAxis*>(w.Chart()->axes(Qt::Horizontal).front());
  ASSERT_NE(axis, nullptr);
  EXPECT_EQ(axis->categories(), QStringList({"12-01 02:00", "12-02 02:00", "12-03 02:00",
                                             "12-04 02:00", "12-05 02:00"}));
  // One bar set per result that a run with a duration has: the run still going has no bar.
  const auto bars = w.Series<QStackedBarSeries>();
  ASSERT_EQ(bars.size(), 1u);
  QStringList sets;
  for (QBarSet* set : bars.front()->barSets()) sets << set->label();
  EXPECT_EQ(sets, QStringList({"Without errors", "With error(s)", "Fatal error"}));
  QBarSet* ok = bars.front()->barSets().front();
  EXPECT_EQ(ok->at(0), 10);
  EXPECT_EQ(ok->at(1), 0);
  EXPECT_EQ(ok->at(2), 40);
  EXPECT_EQ(bars.front()->barSets()[1]->at(1), 12);
  const auto marks = w.Series<QScatterSeries>();
  ASSERT_EQ(marks.size(), 1u);
  ASSERT_EQ(marks.front()->count(), 1);
  EXPECT_EQ(marks.front()->at(0), QPointF(2, 40));
  EXPECT_TRUE(w.Series<QLineSeries>().empty());

  // The newest run is chosen; a click on the long run's bar chooses it.
  EXPECT_EQ(w.history.SelectedRun(), 0);
  RunTrendChart* chart = w.history.Chart();
  QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, chart->PointPosition(2));
  EXPECT_EQ(w.history.SelectedRun(), 2);
  EXPECT_EQ(w.history.Runs()->currentItem()->text(0), "2026-12-03 02:00:00");
  EXPECT_TRUE(w.Series<QStackedBarSeries>().front()->barSets().front()->isBarSelected(2));
  // The pointer over a bar tells its run's start and result.
  QTest::mouseMove(chart->viewport(), chart->PointPosition(1));
  EXPECT_TRUE(test::WaitUntil([&] { return !chart->HoverShown().isEmpty(); }, 5000));
  EXPECT_EQ(chart->HoverShown(),
            "Started 2026-12-02 02:00:00\nFinished with error(s)\nDuration: 12.0 s");
}

TEST(RunTrendWindow, TheChosenLineInEachRun) {
  TrendWindow w;
  w.Place(1, 30, 4, "Finished without errors");
  w.Place(2, 30, 0, "Finished without errors");  // without line 10
  w.Place(3, 30, 20, "Finished without errors");
  w.Place(4, 30, 5, "Finished without errors");
  w.Open();
  w.ChooseLine("10");
  ASSERT_EQ(w.history.Chart()->Line(), (TrendLineKey{10, 0}));
  const auto lines = w.Series<QLineSeries>();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines.front()->name(), "Line 10");
  EXPECT_EQ(lines.front()->points(), QList<QPointF>({{0, 4}, {2, 20}, {3, 5}}));
  // Marks: none for the runs (all 30 s), the line's 20 s against its median of 5.
  const auto marks = w.Series<QScatterSeries>();
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks.front()->name(), "Line 10 over twice its median");
  EXPECT_EQ(marks.front()->points(), QList<QPointF>({{2, 20}}));

  // Another run that has the line keeps it chosen; one without it lets it go.
  w.history.SelectRun(1);
  EXPECT_EQ(w.history.Lines()->currentItem()->text(0), "10");
  EXPECT_EQ(w.history.Chart()->Line(), (TrendLineKey{10, 0}));
  w.history.SelectRun(2);
  EXPECT_FALSE(w.history.Chart()->Line());
  EXPECT_TRUE(w.Series<QLineSeries>().empty());
}

}  // namespace
}  // namespace zeljob
