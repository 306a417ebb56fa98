// The header field "Notify (Mail)" in the real window: its access key, typing marks the job
// changed, Save writes NotifyMailTo, Open shows it again; and a run from the window tells of
// its end as a command-line run does.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "run_window_fixture.h"
#include "window_support.h"

namespace zeljob {
namespace {

using testing::ScriptedPresenter;

TEST(NotifyField, TypedAddressesAreSavedAndOpenedAgain) {
  ScriptedPresenter presenter;
  test::TempDir dir;
  MainWindow window;
  test::FillValidHeader(window, dir);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Set by hand after the header is filled, so that the false checked below comes from the edit of
  // this field alone.
  window.Document().JobSaved = true;
  QLineEdit* field = test::Field(window, "NotifyMailTo");
  ASSERT_NE(field, nullptr);
  // The key goes to the window, not to the field, so focus can reach the field only through its
  // access key; that needs the window to be active, hence the wait above.
  QTest::keyClick(&window, Qt::Key_M, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), field);
  field->setText(QStringLiteral("ops@example.org, dba@example.org"));
  EXPECT_EQ(window.Document().NotifyMailTo, "ops@example.org, dba@example.org");
  EXPECT_FALSE(window.Document().JobSaved);
  presenter.files.push_back(dir / "told.xml");
  window.findChild<QAction*>("SaveBatch")->trigger();
  EXPECT_NE(
      test::ReadFile(dir / "told.xml").find("NotifyMailTo=\"ops@example.org, dba@example.org\""),
      std::string::npos);

  MainWindow second;
  presenter.files.push_back(dir / "told.xml");
  second.findChild<QAction*>("OpenBatch")->trigger();
  EXPECT_EQ(test::Field(second, "NotifyMailTo")->text().toStdString(),
            "ops@example.org, dba@example.org");
}

using RunFromWindowNotifies = test::RunFromWindow;

// The registry's notification command is a small script that writes $ZELJOB_RESULT to told.txt.
// The line ends with -outcome failure, so the file must hold "Finished with error(s)" plus the
// newline that echo adds.
TEST_F(RunFromWindowNotifies, TheMonitorNamesWhatTheRunsEndWasToldTo) {
  const std::string told = dir_ / "told.txt";
  const std::string script = dir_ / "tell.sh";
  test::WriteFile(script, "#!/bin/sh\necho \"$ZELJOB_RESULT\" > '" + told + "'\n", true);
  // The test registry is copied and extended in the temporary folder, which leaves the shared file
  // as it is for other tests.
  test::WriteFile(dir_ / "registry.reg",
                  test::ReadFile(ZELJOB_TEST_REGISTRY) +
                      "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Notification]\n\"Command\"=\"" +
                      script + "\"\n");
  test::ScopedEnv registry("ZELJOB_REGISTRY", dir_ / "registry.reg");
  AddLines({{"10", "Stage Loader", "-sleep 10 -outcome failure"}});
  RunSession* run = Execute();
  ASSERT_NE(run, nullptr);
  // The file and the notes are read only once the run has ended, since the command is told of the
  // end.
  ASSERT_TRUE(test::WaitUntil([&] { return !run->Running(); }));
  EXPECT_EQ(test::ReadFile(told), "Finished with error(s)\n");
  const std::vector<std::string>& notes = run->Progress().Notes();
  EXPECT_NE(std::find(notes.begin(), notes.end(), "Notification: the command " + script + " ran"),
            notes.end());
}

}  // namespace
}  // namespace zeljob
