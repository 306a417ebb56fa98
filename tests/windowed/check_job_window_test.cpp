// File, "Check Job" on the real window: the verdict on top, each finding with its severity's
// icon and colour, long findings wrapped, Escape and Ctrl+W closing it; and Execute of a job the
// check finds errors in, whose question says so.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <filesystem>

#include "window_support.h"
#include "windowed/check_job_window.h"
#include "windowed/palette_colours.h"

namespace zeljob {
namespace {

using test::Line;
using test::MakeRow;
using testing::ScriptedPresenter;

// Builds a job from a few lines in the real main window, triggers Check Job or Execute and
// compares what is shown with what those lines must give. The tests share this holder: its
// constructor fills the header, adds the lines and shows the window, and Check() triggers the
// action and hands back the window it opened. Boxes and file dialogs are answered by a
// ScriptedPresenter, whose files and answers have to be queued before the action is triggered,
// because the tests read the recorded questions right after it.
struct CheckedWindow {
  explicit CheckedWindow(const std::vector<Line>& lines) {
    test::FillValidHeader(window, dir);
    for (const Line& l : lines) window.TableModel().AppendRow(MakeRow(l));
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // Null when the action opened no window. The expectations here only record a failure, so each
  // caller asserts on the result before using it.
  CheckJobWindow* Check() {
    window.findChild<QAction*>("CheckJob")->trigger();
    CheckJobWindow* check = window.CheckJob();
    EXPECT_NE(check, nullptr);
    if (check != nullptr) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(check));
    }
    return check;
  }
  // The order of these members matters: the registry variable is set and the folder exists before
  // the window is constructed, and the window is destroyed before either of them.
  test::ScopedEnv registry{"ZELJOB_REGISTRY", ZELJOB_TEST_REGISTRY};
  test::TempDir dir;
  MainWindow window;
};

// The first match in list order, or null. An empty start would match any text, so callers pass
// over empty ones.
QListWidgetItem* ItemStartingWith(QListWidget* list, const QString& start) {
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->text().startsWith(start)) return list->item(i);
  return nullptr;
}

TEST(CheckJobWindow, TheVerdictLeadsAndEachFindingShowsItsSeverity) {
  struct Case {
    const char* what;
    std::vector<Line> lines;
    const char* verdict;
    const char* error;    // the start of an error finding, or ""
    const char* warning;  // the start of a warning finding, or ""
    const char* widest;
  } cases[] = {
      {"clean, one line at a time",
       {{"10"}, {"20", "Stage Loader", "-sleep 50", "10"}},
       "No findings",
       "",
       "",
       "widest: 1 line at once"},
      {"a warning",
       {{"10"}, {"20", "Stage Loader", "-sleep 50", "99"}},
       "Warnings:",
       "",
       "line 20: warning:",
       "widest: 2 lines at once"},  // a wait on no line is passed over
      {"an error and a warning",
       {{"10"}, {"10"}, {"20", "Stage Loader", "-sleep 50", "99"}},
       "Errors:",
       "line 10: error:",
       "line 20: warning:",
       "widest: 2 lines at once"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPresenter presenter;
    CheckedWindow w(c.lines);
    CheckJobWindow* check = w.Check();
    ASSERT_NE(check, nullptr);
    QLabel* verdict = check->Verdict();
    ASSERT_NE(verdict, nullptr);
    EXPECT_TRUE(verdict->text().startsWith(QString::fromLatin1(c.verdict)))
        << verdict->text().toStdString();
    // On top: above the list.
    EXPECT_LT(verdict->geometry().bottom(), check->List()->geometry().top());
    QListWidget* list = check->List();
    EXPECT_NE(ItemStartingWith(list, QString::fromLatin1(c.widest)), nullptr) << c.widest;
    const QPalette& palette = list->palette();
    // Ties the start of a finding's text to the signal whose colour it must have.
    struct Severity {
      const char* start;
      Signal signal;
    } severities[] = {{c.error, Signal::Error}, {c.warning, Signal::Warning}};
    for (const Severity& s : severities) {
      // An empty start marks a severity the case does not expect; looked up, it would match an
      // unrelated item.
      if (*s.start == '\0') continue;
      QListWidgetItem* item = ItemStartingWith(list, QString::fromLatin1(s.start));
      ASSERT_NE(item, nullptr) << s.start;
      EXPECT_FALSE(item->icon().isNull()) << s.start;
      // The expected colour is worked out from the list's own palette, so the check does not
      // depend on the desktop's colours.
      EXPECT_EQ(item->foreground().color(), SignalText(s.signal, palette)) << s.start;
    }
    // The plan's lines are text, without a severity.
    QListWidgetItem* plan = ItemStartingWith(list, QStringLiteral("wave 1:"));
    ASSERT_NE(plan, nullptr);
    EXPECT_TRUE(plan->icon().isNull());
    // Only the last case has both severities. QIcon has no equality operator, so the cache keys
    // are compared; the loop above has already asserted that both items exist.
    if (*c.error != '\0' && *c.warning != '\0') {
      EXPECT_NE(ItemStartingWith(list, QString::fromLatin1(c.error))->icon().cacheKey(),
                ItemStartingWith(list, QString::fromLatin1(c.warning))->icon().cacheKey());
    }
  }
}

TEST(CheckJobWindow, ALongFindingWrapsInANarrowWindow) {
  ScriptedPresenter presenter;
  CheckedWindow w({{"10"}, {"20", "Stage Loader", "-sleep 50", "99"}});
  CheckJobWindow* check = w.Check();
  ASSERT_NE(check, nullptr);
  check->resize(320, 400);
  // The list lays its items out anew while events are handled; measured at once, the row could
  // still have its old size.
  QTest::qWait(50);
  QListWidget* list = check->List();
  QListWidgetItem* finding = ItemStartingWith(list, QStringLiteral("line 20: warning:"));
  ASSERT_NE(finding, nullptr);
  const QRect rect = list->visualItemRect(finding);
  EXPECT_LE(rect.right(), list->viewport()->width()) << "the text runs out of sight";
  // With a font 16 pixels high, the row must be at least 32 high, which one line of text would not
  // need.
  EXPECT_GE(rect.height(), 2 * list->fontMetrics().height()) << "the text is not wrapped";
}

TEST(CheckJobWindow, EscapeAndCtrlWCloseIt) {
  // Each key gets a window of its own, as the first one closes the window it is sent to.
  for (const QKeySequence& keys :
       {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    SCOPED_TRACE(keys.toString().toStdString());
    ScriptedPresenter presenter;
    CheckedWindow w({{"10"}});
    CheckJobWindow* check = w.Check();
    ASSERT_NE(check, nullptr);
    QApplication::setActiveWindow(check);
    QTest::keySequence(check, keys);
    // The pointer may turn null only after further events have run, so the test waits up to five
    // seconds for it.
    EXPECT_TRUE(test::WaitUntil([&] { return w.window.CheckJob() == nullptr; }, 5000));
    // The key must close the findings alone, not the editor behind them.
    EXPECT_TRUE(w.window.isVisible());
  }
}

TEST(CheckJobWindow, ExecuteOfAJobWithErrorsSaysSoInItsQuestion) {
  struct Case {
    const char* what;
    std::vector<Line> lines;
    bool errors;
  } cases[] = {
      {"errors", {{"10"}, {"10"}, {"20", "Stage Loader", "-sleep 50", "99"}}, true},
      {"a warning only", {{"10"}, {"20", "Stage Loader", "-sleep 50", "99"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CheckedWindow w(c.lines);
    ScriptedPresenter presenter;
    presenter.files.push_back(w.dir / "job.xml");  // Save As before the question
    presenter.answers.push_back(MsgAnswer::Cancel);
    w.window.findChild<QAction*>("ExecuteJob")->trigger();
    // Cancel was the answer, so no run may have been started.
    EXPECT_TRUE(w.window.Runs().empty());
    ASSERT_EQ(presenter.shown.size(), 1u);
    const Message& question = presenter.shown[0];
    EXPECT_EQ(question.prompt, "Execute Job ?");
    EXPECT_EQ(question.title, "Execute");
    EXPECT_EQ(question.buttons, MsgButtons::OkCancel);
    EXPECT_EQ(question.icon, MsgIcon::None);
    if (c.errors) {
      EXPECT_NE(question.detail.find("1 error(s)"), std::string::npos) << question.detail;
      EXPECT_NE(question.detail.find("line 10: error:"), std::string::npos) << question.detail;
      // This job also has the warning about the wait on 99, but the question lists its error only.
      EXPECT_EQ(question.detail.find("warning"), std::string::npos) << question.detail;
      EXPECT_EQ(question.default_answer, MsgAnswer::Cancel);
    } else {
      EXPECT_EQ(question.detail, "");
      // Without errors no default is set, which is different from a default of OK.
      EXPECT_EQ(question.default_answer, std::nullopt);
    }
  }
}

// The editor's process runs its jobs in its current folder. A job whose report and log paths are
// relative, saved elsewhere than there, is executed with a word on where they go; saved there,
// without one. Check Job says the same.
TEST(CheckJobWindow, ExecuteOfRelativePathsSaysWhereARunTakesThem) {
  test::TempDir dir;
  const std::filesystem::path here = dir.path() / "here";
  std::filesystem::create_directories(here / "out");
  std::filesystem::create_directories(here / "log");
  std::filesystem::create_directories(dir.path() / "other");
  // The current folder belongs to the whole process, so it is kept here and put back at the end
  // for the tests that follow.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(here);
  // The file given to Save As decides the case: other/job.xml lies outside the current folder
  // "here", so the two folders differ and the warning is due; here/job.xml lies in it.
  struct Case {
    const char* what;
    std::string job_file;
    bool warned;
  } cases[] = {
      {"saved in another folder", (dir.path() / "other" / "job.xml").string(), true},
      {"saved in the current folder", (here / "job.xml").string(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CheckedWindow w({{"10"}});
    // Both folders were created under "here" above, so these relative paths lead to existing
    // places from the current folder.
    test::Field(w.window, "LogFile")->setText("out/admin.htm");
    test::Field(w.window, "LogFileDir")->setText("log");
    ScriptedPresenter presenter;
    presenter.files.push_back(c.job_file);  // Save As before the question
    presenter.answers.push_back(MsgAnswer::Cancel);
    w.window.findChild<QAction*>("ExecuteJob")->trigger();
    ASSERT_EQ(presenter.shown.size(), 1u) << presenter.shown[0].prompt;
    const Message& question = presenter.shown[0];
    EXPECT_EQ(question.prompt, "Execute Job ?");
    const std::string warning =
        "job: warning: the report and log paths out/admin.htm and log are relative: a run takes "
        "them in the folder it is started in (" +
        here.string() + "), not in the job file's (" +
        std::filesystem::path(c.job_file).parent_path().string() + ")";
    // Compared as a whole: the detail holds this one warning with both folders written out, or
    // nothing at all.
    EXPECT_EQ(question.detail, c.warned ? warning : "");
    EXPECT_EQ(question.default_answer, std::nullopt)
        << "a warning does not make Cancel the default";
    // The cancelled Execute went through Save As first, so Check Job sees the same job file and
    // must list the same sentence as one whole item.
    CheckJobWindow* check = w.Check();
    ASSERT_NE(check, nullptr);
    const auto* list = check->findChild<QListWidget*>("CheckFindings");
    EXPECT_EQ(!list->findItems(QString::fromStdString(warning), Qt::MatchExactly).isEmpty(),
              c.warned);
  }
  // Put back before `dir` is destroyed, since the current folder still lies inside it.
  std::filesystem::current_path(before);
}

}  // namespace
}  // namespace zeljob
