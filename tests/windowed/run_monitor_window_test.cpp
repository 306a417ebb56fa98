// The run monitor's table on a long job run from the real window: it keeps the first running
// line in view until the user scrolls away, shows each line's duration, and leaves out the date
// of times on the run's own start day.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "run_window_fixture.h"
#include "window_support.h"
#include "windowed/run_monitor.h"
#include "windowed/run_session.h"

namespace zeljob {
namespace {

using test::RunFromWindow;

int Column(const QTableView& view, const QString& caption) {
  for (int c = 0; c < view.model()->columnCount(); ++c)
    if (view.model()->headerData(c, Qt::Horizontal).toString() == caption) return c;
  return -1;
}

int FirstRunning(const RunSession& run) {
  const auto& lines = run.Progress().Lines();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].state == LineState::Running) return static_cast<int>(i);
  return -1;
}

bool RowShown(const QTableView& view, int row) {
  const QRect cell = view.visualRect(view.model()->index(row, 0));
  return cell.isValid() && view.viewport()->rect().contains(cell);
}

// A chain of lines, one at a time, three times as many as the monitor has rows for.
class LongRun : public RunFromWindow {
 protected:
  RunSession* StartChain(int count) {
    std::vector<test::Line> lines;
    for (int i = 0; i < count; ++i)
      lines.emplace_back(std::to_string(10 * (i + 1)), "Stage Loader", "-sleep 250",
                         i == 0 ? "" : std::to_string(10 * i));
    AddLines(lines);
    return Execute();
  }
};

TEST_F(LongRun, TheMonitorFollowsTheRunningLineUntilTheUserScrollsAway) {
  RunSession* run = StartChain(3 * RunMonitor::kRowsShown);
  ASSERT_NE(run, nullptr);
  RunMonitor* monitor = window_.MonitorOf(run);
  ASSERT_NE(monitor, nullptr);
  monitor->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(monitor));
  auto* view = monitor->findChild<QTableView*>("RunLines");
  ASSERT_NE(view, nullptr);
  // Well below the rows it opened with: the view has moved down to it.
  const int far = RunMonitor::kRowsShown + 4;
  ASSERT_TRUE(test::WaitUntil([&] { return FirstRunning(*run) >= far; }));
  EXPECT_TRUE(RowShown(*view, FirstRunning(*run))) << "running row " << FirstRunning(*run);
  EXPECT_GT(view->verticalScrollBar()->value(), 0);

  // The user goes back to the top: the view stays there while the run goes on.
  view->verticalScrollBar()->setValue(0);
  const int later = FirstRunning(*run) + 3;
  ASSERT_TRUE(test::WaitUntil([&] { return FirstRunning(*run) >= later; }));
  EXPECT_EQ(view->verticalScrollBar()->value(), 0);
  EXPECT_FALSE(RowShown(*view, FirstRunning(*run)));

  // Scrolled back to the running line, it is followed again.
  view->scrollTo(view->model()->index(FirstRunning(*run), 0), QAbstractItemView::PositionAtTop);
  const int last = static_cast<int>(run->Progress().Lines().size()) - 2;
  ASSERT_TRUE(test::WaitUntil([&] { return FirstRunning(*run) >= last; }));
  EXPECT_TRUE(RowShown(*view, FirstRunning(*run))) << "running row " << FirstRunning(*run);
  ASSERT_TRUE(test::WaitUntil([&] { return !run->Busy(); }));
  log_->Drain();
}

TEST_F(LongRun, EachLineHasItsDurationAndTimesOfTheStartDayHaveNoDate) {
  RunSession* run = StartChain(4);
  ASSERT_NE(run, nullptr);
  RunMonitor* monitor = window_.MonitorOf(run);
  ASSERT_NE(monitor, nullptr);
  auto* view = monitor->findChild<QTableView*>("RunLines");
  const int duration = Column(*view, QStringLiteral("Duration"));
  const int start = Column(*view, QStringLiteral("Start"));
  const int end = Column(*view, QStringLiteral("End"));
  ASSERT_GE(duration, 0);
  ASSERT_GE(start, 0);
  ASSERT_GE(end, 0);
  const auto text = [&](int row, int column) {
    return view->model()->index(row, column).data().toString();
  };

  // A running line's duration grows; a waiting line has none.
  ASSERT_TRUE(test::WaitUntil([&] { return FirstRunning(*run) == 1; }));
  EXPECT_EQ(text(3, duration), QString());
  const QString first = text(1, duration);
  ASSERT_TRUE(
      test::WaitUntil([&] { return FirstRunning(*run) != 1 || text(1, duration) != first; }));
  ASSERT_TRUE(test::WaitUntil([&] { return !run->Busy(); }));

  const QRegularExpression seconds(QStringLiteral("^0\\.[2-9] s$|^[1-9]\\d*\\.\\d s$"));
  const QRegularExpression time_of_day(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
  const auto& lines = run->Progress().Lines();
  // The day of a report time ("2027 Jan 03 06:10:00") is all but its last eight characters.
  const std::string day = lines[0].start_time.substr(0, lines[0].start_time.size() - 8);
  for (int row = 0; row < 4; ++row) {
    const MonitorLine& line = lines[static_cast<std::size_t>(row)];
    EXPECT_TRUE(seconds.match(text(row, duration)).hasMatch()) << text(row, duration).toStdString();
    for (const auto& [column, full] : {std::pair{start, line.start_time}, {end, line.end_time}}) {
      // Only a run that went past midnight shows a date for its later lines.
      // Whole in its column, with or without a date.
      EXPECT_GE(view->columnWidth(column), view->fontMetrics().horizontalAdvance(text(row, column)))
          << text(row, column).toStdString();
      if (full.rfind(day, 0) == 0) {
        EXPECT_TRUE(time_of_day.match(text(row, column)).hasMatch())
            << text(row, column).toStdString();
        EXPECT_EQ(text(row, column).toStdString(), full.substr(full.size() - 8));
      } else {
        EXPECT_EQ(text(row, column).toStdString(), full);
      }
    }
  }
  log_->Drain();
}

}  // namespace
}  // namespace zeljob
