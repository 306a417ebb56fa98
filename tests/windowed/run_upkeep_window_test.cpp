// The header row "If Still Running", "Keep Runs" and "Keep Days" in the real window: each field
// is checked on leaving it and saved as typed; Execute asks first when the job says skip or wait
// and a run of its job file still goes.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QTest>

#include "engine/job_run_lock.h"
#include "window_support.h"

namespace zeljob {
namespace {

using test::MakeRow;
using testing::ScriptedPresenter;

// A shown, active window with a valid header, marked as saved, so that a test starts from a job
// without changes. Members are built in the order dir, window, and destroyed in reverse, so the
// folder outlives the window that has its paths in the header.
struct ShownWindow {
  ShownWindow() {
    test::FillValidHeader(window, dir);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    // Set last, after the header was filled in: a later false can then only come from what the
    // test itself does.
    window.Document().JobSaved = true;
  }
  // The name must be that of an action in the window, since the lookup's result is used at once.
  void Trigger(const char* action) { window.findChild<QAction*>(action)->trigger(); }
  test::TempDir dir;
  MainWindow window;
};

TEST(RunUpkeepWindow, EachFieldIsCheckedOnLeavingItAndSavedAsTyped) {
  // The bad numbers lie just outside their ranges (100001 above 100000, 0 below 1), and 36500 is
  // the highest Keep Days allowed.
  struct Case {
    const char* field;
    const char* bad;
    const char* prompt;
    const char* good;
    const char* written;
  } cases[] = {
      {"IfStillRunning", "later", "If Still Running must be empty, start, skip or wait", "skip",
       "IfStillRunning=\"skip\""},
      {"KeepRuns", "100001", "Keep Runs must be empty or a whole number from 1 to 100000", "30",
       "KeepRuns=\"30\""},
      {"KeepDays", "0", "Keep Days must be empty or a whole number from 1 to 36500", "36500",
       "KeepDays=\"36500\""},
  };
  ScriptedPresenter presenter;
  ShownWindow w;
  w.window.TableModel().AppendRow(MakeRow({"10"}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    QLineEdit* edit = test::Field(w.window, c.field);
    ASSERT_NE(edit, nullptr);
    // Each field starts from an empty list, so the count of one below is this field's own box.
    presenter.shown.clear();
    edit->setFocus(Qt::TabFocusReason);
    edit->setText(QString::fromLatin1(c.bad));
    QTest::keyClick(edit, Qt::Key_Tab);
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].prompt, c.prompt);
    // Focus is put back explicitly, so the second Tab leaves this field wherever the box left the
    // focus.
    edit->setFocus(Qt::TabFocusReason);
    edit->setText(QString::fromLatin1(c.good));
    QTest::keyClick(edit, Qt::Key_Tab);
    // Still the one box from the bad value: the good one adds none.
    EXPECT_EQ(presenter.shown.size(), 1u);
  }
  EXPECT_FALSE(w.window.Document().JobSaved);
  // The answer to the file dialog must be queued before the save is triggered.
  presenter.files.push_back(w.dir / "kept.xml");
  w.Trigger("SaveBatch");
  const std::string text = test::ReadFile(w.dir / "kept.xml");
  for (const Case& c : cases) EXPECT_NE(text.find(c.written), std::string::npos) << text;
}

TEST(RunUpkeepWindow, ExecuteAsksFirstWhileARunOfTheJobGoes) {
  ScriptedPresenter presenter;
  ShownWindow w;
  w.window.TableModel().AppendRow(MakeRow({"10"}));
  test::Field(w.window, "IfStillRunning")->setText("wait");
  presenter.files.push_back(w.dir / "job.xml");
  w.Trigger("SaveBatch");
  // An earlier run of the same job file, as the lock shows it.
  JobRunLock earlier;
  std::string text;
  // This process holds the lock itself, which is why the question below is expected to name the
  // test's own pid.
  ASSERT_EQ(earlier.TryTake(w.dir / "job.xml", text), JobRunLock::Outcome::kTaken) << text;
  earlier.Publish("TarkJob~77");
  presenter.shown.clear();
  // Taken in order: Ok confirms "Execute Job ?", then Cancel declines the question about the
  // earlier run.
  presenter.answers = {MsgAnswer::Ok, MsgAnswer::Cancel};
  w.Trigger("ExecuteJob");
  ASSERT_EQ(presenter.shown.size(), 2u);
  EXPECT_EQ(presenter.shown[0].prompt, "Execute Job ?");
  const std::string asked = presenter.shown[1].prompt;
  EXPECT_TRUE(
      asked.starts_with("The run TarkJob~77 (pid " + std::to_string(::getpid()) + ", started "))
      << asked;
  EXPECT_NE(asked.find("of this job is still going.\nThe job says If Still Running: wait, so "
                       "this run would wait until that one has ended. Execute anyway ?"),
            std::string::npos)
      << asked;
  EXPECT_EQ(presenter.shown[1].title, "Execute");
  EXPECT_TRUE(w.window.Runs().empty());  // Cancel: no run
}

}  // namespace
}  // namespace zeljob
