// The two item models on their own, each under QAbstractItemModelTester, which fails the test
// on any change a view could not follow: the grid's model over a job's table (a sort moves the
// rows that a view holds on to) and the run monitor's model over a run's progress.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>

#include "editor/dialog_test_support.h"
#include "window_support.h"
#include "windowed/job_table_model.h"
#include "windowed/run_progress_model.h"

namespace zeljob {
namespace {

using test::Line;
using test::MakeRow;

std::string Shown(const QAbstractItemModel& model, int row, int column) {
  return model.data(model.index(row, column)).toString().toStdString();
}

TEST(JobTableModel, ASortMovesTheIndexesAViewHoldsWithTheirRows) {
  JobLineTable table;
  JobTableModel model(table);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  for (const char* n : {"30", "10", "20"}) ASSERT_GE(model.AppendRow(MakeRow(Line(n))), 0);
  const QPersistentModelIndex thirty(model.index(0, 2));
  const QPersistentModelIndex twenty(model.index(2, 0));
  model.SortRows();
  EXPECT_EQ(Shown(model, 0, 0), "10");
  EXPECT_EQ(Shown(model, 2, 0), "30");
  ASSERT_TRUE(thirty.isValid());
  EXPECT_EQ(thirty.row(), 2);
  EXPECT_EQ(thirty.column(), 2);
  EXPECT_EQ(twenty.row(), 1);

  JobLineTable::Row changed = MakeRow(Line("5"));
  model.ReplaceRow(1, changed);  // 20 becomes 5, then goes first
  model.SortRows();
  EXPECT_EQ(twenty.row(), 0);
  EXPECT_EQ(Shown(model, 0, 0), "5");
  EXPECT_TRUE(model.RemoveRow(0));
  EXPECT_FALSE(twenty.isValid());
  EXPECT_EQ(thirty.row(), 1);
  model.ResetWith([&] { table.Reset(); });
  EXPECT_EQ(model.rowCount(), 0);
}

TEST(RunProgressModel, RowsFollowTheRunAndRetryCopiesComeUnderTheirLine) {
  JobLineTable table;
  for (const char* n : {"10", "20"}) table.RowAt(table.AppendRow()) = MakeRow(Line(n));
  RunProgress progress;
  progress.Seed(table, table.JobLineCount());
  RunProgressModel model(progress);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(Shown(model, 0, 3), "waiting");

  LineRun ten;
  ten.spec.number = 10;
  progress.LineStarted(ten);
  model.LineChanged(progress.Find(10));
  EXPECT_EQ(Shown(model, 0, 3), "running");
  progress.LineFinished(ten, true);
  model.LineChanged(progress.Find(10));
  EXPECT_EQ(Shown(model, 0, 3), "FAILED");

  LineRun copy;
  copy.spec.number = 30;
  progress.RetryCopyAdded(copy, ten);
  model.LineInserted(progress.Find(30));
  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_EQ(Shown(model, 1, 0), "   retry 30");
  EXPECT_EQ(Shown(model, 2, 0), "20");
  EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), "State");
}

// A line whose next attempt is due while every slot of its pool is in use says that it waits for
// the pool, not that its attempt is due in no time.
TEST(RunProgressModel, ADueAttemptThatWaitsForItsPoolSaysSo) {
  JobLineTable table;
  table.RowAt(table.AppendRow()) = MakeRow(Line("10"));
  RunProgress progress;
  progress.Seed(table, table.JobLineCount());
  RunProgressModel model(progress);
  LineRun ten;
  ten.spec.number = 10;
  ten.spec.attempts.retries = 1;
  progress.LineStarted(ten);
  progress.LineWaitsForAttempt(ten, std::chrono::minutes(3), std::chrono::system_clock::now());
  model.LineChanged(progress.Find(10));
  EXPECT_EQ(Shown(model, 0, 3), "attempt 2 of 2, next in 3 min");
  ten.attempt = 2;
  progress.LineWaitsForPool(ten, "waits for pool CRM (1 of 1 in use)");
  model.LineChanged(progress.Find(10));
  EXPECT_EQ(Shown(model, 0, 3), "waits for pool CRM (1 of 1 in use)");
  progress.LineStarted(ten);
  model.LineChanged(progress.Find(10));
  EXPECT_EQ(Shown(model, 0, 3), "running (attempt 2 of 2)");
}

}  // namespace
}  // namespace zeljob
