// The operator's controls in the real window: the job line dialog's "Time Limit (s)" with its
// message and the grid's last column, the header field "Max. Parallel Lines" checked on leaving
// it, and File "Check Job", whose finding selects its line on a double-click.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "job_line_dialog_driver.h"
#include "window_support.h"
#include "windowed/check_job_window.h"
#include "windowed/job_table_model.h"

namespace zeljob {
namespace {

using test::DialogControl;
using test::MakeRow;
using test::Press;
using test::TypeInto;
using testing::ScriptedPresenter;

// A shown main window with a valid header, marked as saved, and a temporary folder for the files a
// test writes. The constructor uses EXPECT because the ASSERT macros return from the function,
// which a constructor does not allow.
struct ShownWindow {
  ShownWindow() {
    test::FillValidHeader(window, dir);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    window.Document().JobSaved = true;
  }
  // The action is looked up by its object name, which must exist in the window.
  void Trigger(const char* action) { window.findChild<QAction*>(action)->trigger(); }
  // Declared before the window, so the folder is created first and removed only after the window
  // is gone.
  test::TempDir dir;
  MainWindow window;
};

TEST(OperatorControlsWindow, TimeLimitFieldOfTheDialogAndTheGridsLastColumn) {
  test::ScopedEnv registry("ZELJOB_REGISTRY", ZELJOB_TEST_REGISTRY);
  ScriptedPresenter presenter;
  ShownWindow w;
  std::string typed_letters;
  // The steps are set up before AddBline is triggered, because they run while the dialog is open;
  // their results are checked after Trigger returns.
  test::WhenDialogShows steps([&](JobLineDialog&) {
    TypeInto("Description", "Limited");
    EXPECT_TRUE(test::ChooseType("Stage Loader"));
    TypeInto("TimeLimit", "9x");  // the field takes digits only
    // Kept now, since the next input replaces the text: "9x" must leave "9".
    typed_letters = DialogControl<QLineEdit>("TimeLimit")->text().toStdString();
    // One above the highest allowed value, 604800, so leaving the field brings the message; 90 is
    // then taken.
    TypeInto("TimeLimit", "604801");
    QTest::keyClick(DialogControl("TimeLimit"), Qt::Key_Tab);  // leaving it checks it
    test::Settle();
    TypeInto("TimeLimit", "90");
    Press("OKButton");
  });
  w.Trigger("AddBline");
  EXPECT_TRUE(steps.Ran());
  EXPECT_EQ(typed_letters, "9");
  // Exactly one message: the dropped letter, the valid 90 and OK bring none.
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(presenter.shown[0].prompt,
            "The time limit must be empty or a whole number of seconds from 1 to 604800");
  EXPECT_EQ(presenter.shown[0].title, "Time Limit (s)");
  ASSERT_EQ(w.window.Document().Table.JobLineCount(), 1);
  EXPECT_EQ(w.window.Document().Table.At(kColTimeLimit, 0).Text(), "90");
  JobTableModel& model = w.window.TableModel();
  EXPECT_EQ(model.headerData(JobTableModel::kTimeLimitGridColumn, Qt::Horizontal).toString(),
            "Time limit");
  EXPECT_EQ(model.data(model.index(0, JobTableModel::kTimeLimitGridColumn)).toString(), "90");
  presenter.files.push_back(w.dir / "limited.xml");
  w.Trigger("SaveBatch");
  EXPECT_NE(test::ReadFile(w.dir / "limited.xml").find("time_limit=\"90\""), std::string::npos);
}

TEST(OperatorControlsWindow, MaxParallelLinesIsCheckedOnLeavingItAndSaved) {
  ScriptedPresenter presenter;
  ShownWindow w;
  w.window.TableModel().AppendRow(MakeRow({"10"}));
  QLineEdit* cap = test::Field(w.window, "MaxParallelLines");
  ASSERT_NE(cap, nullptr);
  cap->setFocus(Qt::TabFocusReason);
  // 0 is just below the allowed range of 1 to 32767.
  cap->setText("0");
  QTest::keyClick(cap, Qt::Key_Tab);
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(presenter.shown[0].prompt,
            "Max. Parallel Lines must be empty or a whole number from 1 to 32767");
  EXPECT_EQ(presenter.shown[0].title, "Max. Parallel Lines");
  cap->setFocus(Qt::TabFocusReason);
  cap->setText("3");
  QTest::keyClick(cap, Qt::Key_Tab);
  // The count stays at the one message from the 0, so leaving the field with 3 was accepted
  // silently.
  EXPECT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(w.window.Document().MaxParallelLines, "3");
  EXPECT_FALSE(w.window.Document().JobSaved);
  presenter.files.push_back(w.dir / "capped.xml");
  w.Trigger("SaveBatch");
  EXPECT_NE(test::ReadFile(w.dir / "capped.xml").find("MaxParallelLines=\"3\""), std::string::npos);
}

TEST(OperatorControlsWindow, CheckJobShowsTheFindingsAndADoubleClickSelectsTheLine) {
  test::ScopedEnv registry("ZELJOB_REGISTRY", ZELJOB_TEST_REGISTRY);
  ScriptedPresenter presenter;
  ShownWindow w;
  w.window.TableModel().AppendRow(MakeRow({"10"}));
  w.window.TableModel().AppendRow(MakeRow({"20", "Stage Loader", "-sleep 50", "99"}));
  w.window.SelectGridRow(0);
  w.Trigger("CheckJob");
  CheckJobWindow* check = w.window.CheckJob();
  ASSERT_NE(check, nullptr);
  EXPECT_TRUE(check->isVisible());
  EXPECT_FALSE(check->isModal());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(check));
  QListWidget* list = check->List();
  QListWidgetItem* finding = nullptr;
  // The finding is searched for by how its text begins, so its place in the list does not matter;
  // only the summary is expected at a fixed place, the last.
  for (int i = 0; i < list->count(); ++i) {
    if (list->item(i)->text().startsWith("line 20: warning: its wait list item \"99\""))
      finding = list->item(i);
  }
  ASSERT_NE(finding, nullptr);
  EXPECT_EQ(list->item(list->count() - 1)->text().toStdString(), "0 error(s), 1 warning(s)");
  QSignalSpy chosen(check, &CheckJobWindow::LineChosen);
  const QPoint at = list->visualItemRect(finding).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  // One signal for the click and the double-click together, so a single click alone chooses
  // nothing.
  ASSERT_EQ(chosen.count(), 1) << at.x() << "," << at.y();
  EXPECT_EQ(chosen.at(0).at(0).toInt(), 1);
  auto* grid = w.window.findChild<QTableView*>("GridView");
  EXPECT_EQ(grid->currentIndex().row(), 1);
  // The findings appear in the check window only, with no message box.
  EXPECT_TRUE(presenter.shown.empty());
}

}  // namespace
}  // namespace zeljob
