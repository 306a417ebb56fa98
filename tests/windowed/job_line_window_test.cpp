// The job line commands on the real window with the real "Job Line Details": Add, Change and
// Delete with their sorting, selection and saved flag, cancelled dialogs, the delete question
// with each answer (also on a real box, where Enter is Cancel), a loaded line with missing
// attributes, masked options in the grid with the real ones in the file, the launcher made
// from the window, and a whole job typed in, saved, reopened and run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTableView>
#include <cstdlib>

#include "job_line_dialog_driver.h"
#include "jobfile/launcher_file.h"
#include "support/engine_test_support.h"
#include "window_support.h"
#include "windowed/qt_presenter.h"
#include "windowed/run_monitor.h"
#include "windowed/run_session.h"

namespace zeljob {
namespace {

using test::DialogControl;
using test::LineWindow;
using test::MakeRow;
using test::Press;
using test::ScopedEnv;
using test::TypeInto;
using testing::ScriptedPresenter;
using Numbers = std::vector<std::string>;

// Reads the field from the dialog that is up, and the widget is used without a null check. So the
// tests call this only inside dialog steps, and copy what they need into locals that outlive the
// dialog.
std::string Text(const char* field) {
  return DialogControl<QLineEdit>(field)->text().toStdString();
}

// The typed number 20 belongs between the existing 10 and 30. The new line must therefore land in
// row 1 and be the current row there, not at the end where an append would leave it.
TEST(JobLineWindow, AddSortsSelectsTheNewLineAndKeepsTheDialogForTheNextAdd) {
  LineWindow w({"10", "30"});
  ScriptedPresenter presenter;
  std::string proposed;
  // The steps are set up before the command is triggered, because by the time Trigger returns they
  // have run and the dialog is closed. Nothing placed after Trigger could still type into it.
  test::WhenDialogShows steps([&](JobLineDialog&) {
    proposed = Text("JobLineNumber");
    TypeInto("JobLineNumber", "20");
    TypeInto("Description", "Load orders");
    EXPECT_TRUE(test::ChooseType("Hierarchy Purge"));
    TypeInto("WaitFor", "10");
    Press("OKButton");
  });
  w.Trigger("AddBline");
  ASSERT_TRUE(steps.Ran());
  EXPECT_EQ(proposed, "40");  // the last row's number + 10
  EXPECT_EQ(w.LineNumbers(), (Numbers{"10", "20", "30"}));
  EXPECT_EQ(w.CurrentRow(), 1);
  EXPECT_EQ(w.Cell(kColDescription, 1), "Load orders");
  EXPECT_EQ(w.Cell(kColType, 1), "Hierarchy Purge");
  EXPECT_EQ(w.Cell(kColWait, 1), "10");
  EXPECT_EQ(w.Cell(kColActive, 1), "true");
  EXPECT_EQ(w.Cell(kColStopOnError, 1), "false");
  EXPECT_FALSE(w.doc().JobSaved);
  EXPECT_TRUE(presenter.shown.empty());

  // The dialog is gone with its command; the next line starts with the type chosen last.
  EXPECT_EQ(w.window.findChild<JobLineDialog*>(), nullptr);
  std::string type;
  test::WhenDialogShows again([&](JobLineDialog& dialog) {
    EXPECT_EQ(dialog.parentWidget(), &w.window);
    type = DialogControl<QComboBox>("TypeCombo")->currentText().toStdString();
    // Still 40 although a line was added: 20 went into the middle, so the last row is again 30 and
    // 30 + 10 = 40. Counting rows or taking the newest line would give another number.
    proposed = Text("JobLineNumber");
    Press("CancelButton");
  });
  w.window.findChild<QAction*>("AddBline")->trigger();
  ASSERT_TRUE(again.Ran());
  EXPECT_EQ(type, "Hierarchy Purge");
  EXPECT_EQ(proposed, "40");
}

// Covers both ways out of the dialog, the Cancel button and the window's close box, for Add and
// for Change. Each case types first, so there is something that could wrongly reach the table.
TEST(JobLineWindow, CancelledDialogsChangeNoRowAndLeaveTheJobSaved) {
  struct Case {
    const char* what;
    const char* command;
    std::function<void(JobLineDialog&)> end;
  } cases[] = {
      {"Add, Cancel", "AddBline", [](JobLineDialog&) { Press("CancelButton"); }},
      {"Add, the close box", "AddBline", [](JobLineDialog& d) { d.close(); }},
      {"Change, Cancel", "ChangeBline", [](JobLineDialog&) { Press("CancelButton"); }},
      {"Change, the close box", "ChangeBline", [](JobLineDialog& d) { d.close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineWindow w({"10", "20", "30"});
    w.window.SelectGridRow(1);
    // A copy of the whole row, so the comparison after the command also covers the columns that
    // have no check of their own.
    const JobLineTable::Row before = w.table().RowAt(1);
    ScriptedPresenter presenter;
    test::WhenDialogShows steps([&](JobLineDialog& d) {
      // 25 sorts between 20 and 30. Taken over by Add it would show up as a fourth number, taken
      // over by Change it would replace the 20, so the check of the line numbers catches both.
      TypeInto("JobLineNumber", "25");
      TypeInto("Description", "typed, then cancelled");
      c.end(d);
    });
    w.Trigger(c.command);
    ASSERT_TRUE(steps.Ran());
    EXPECT_EQ(test::ShownDialog(), nullptr);
    EXPECT_EQ(w.LineNumbers(), (Numbers{"10", "20", "30"}));
    EXPECT_TRUE(w.table().RowAt(1) == before);
    EXPECT_EQ(w.CurrentRow(), 1);
    EXPECT_TRUE(w.doc().JobSaved);
  }
}

// Renumbering moves rows but does not rewrite the wait lists of other lines. The second half shows
// that sorting depends on the number having changed, not on OK having been pressed.
TEST(JobLineWindow, ChangeByDoubleClickSortsANewNumberAndKeepsOtherListsAsTheyAre) {
  LineWindow w({"10", "20", "30"});
  JobLineTable::Row third = w.table().RowAt(2);
  third[kColWait] = zeljob::Cell("20");
  w.window.TableModel().ReplaceRow(2, third);
  ScriptedPresenter presenter;
  std::string shown_number;
  test::WhenDialogShows steps([&](JobLineDialog&) {
    shown_number = Text("JobLineNumber");
    TypeInto("JobLineNumber", "40");
    Press("OKButton");
  });
  const QRect cell = w.grid()->visualRect(w.grid()->model()->index(1, 1));
  QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(w.grid()->viewport(), Qt::LeftButton, {}, cell.center());
  ASSERT_TRUE(steps.Ran());
  EXPECT_EQ(shown_number, "20");
  EXPECT_EQ(w.LineNumbers(), (Numbers{"10", "30", "40"}));
  EXPECT_EQ(w.CurrentRow(), 2);
  EXPECT_EQ(w.Cell(kColWait, 1), "20");  // line 30 still waits for the old number
  EXPECT_FALSE(w.doc().JobSaved);

  // A change that keeps the number does not sort: a job loaded out of order stays so.
  LineWindow unsorted({"30", "10"});
  unsorted.window.SelectGridRow(0);
  test::WhenDialogShows keep([&](JobLineDialog&) {
    TypeInto("Description", "changed");
    Press("OKButton");
  });
  unsorted.Trigger("ChangeBline");
  ASSERT_TRUE(keep.Ran());
  EXPECT_EQ(unsorted.LineNumbers(), (Numbers{"30", "10"}));
  EXPECT_EQ(unsorted.Cell(kColDescription, 0), "changed");
  EXPECT_EQ(unsorted.CurrentRow(), 0);
}

TEST(JobLineWindow, ALoadedLineWithMissingAttributesGoesIntoTheDialogAsEmptyTexts) {
  LineWindow w({});
  ScriptedPresenter presenter;
  const std::string job = w.dir / "sparse.xml";
  test::WriteFile(job, "<DUZUVAZO_Job_specification Description=\"Sparse\" LogFile=\"" +
                           (w.dir / "admin.htm") + "\" UserFile=\"" + (w.dir / "user.htm") +
                           "\" TempLogDir=\"" + (w.dir / "log") +
                           "\"><BatchLines><BatchLine batch_line=\"10\" batch_line_type=\"Stage "
                           "Loader\" options=\"-sleep 10\" stop_on_error=\"True\" "
                           "active=\"true\"/></BatchLines></DUZUVAZO_Job_specification>");
  presenter.files.push_back(job);
  w.Trigger("OpenBatch");
  ASSERT_EQ(w.LineNumbers(), Numbers{"10"});
  // Missing attributes must load as null and not as empty text. Without these two checks the
  // IsText checks at the end would also pass for a loader that filled in empty texts itself.
  ASSERT_TRUE(w.table().At(kColDescription, 0).IsNull());
  ASSERT_TRUE(w.table().At(kColWait, 0).IsNull());
  // The start values are the opposite of what is expected, so a step that never read its field
  // cannot pass as an empty text or an unticked box.
  bool stop_ticked = true;
  std::string description = "?", wait = "?", skip = "?";
  test::WhenDialogShows steps([&](JobLineDialog&) {
    description = Text("Description");
    wait = Text("WaitFor");
    skip = Text("SkipOnError");
    stop_ticked = DialogControl<QCheckBox>("StopOnError")->isChecked();
    Press("OKButton");
  });
  w.Trigger("ChangeBline");
  ASSERT_TRUE(steps.Ran());
  EXPECT_EQ(description, "");
  EXPECT_EQ(wait, "");
  EXPECT_EQ(skip, "");
  EXPECT_FALSE(stop_ticked);  // "True" is not exactly "true"
  // Confirmed, the line holds texts where the file had nothing.
  EXPECT_TRUE(w.table().At(kColDescription, 0).IsText());
  EXPECT_TRUE(w.table().At(kColWait, 0).IsText());
  // The box came up unticked for "True", and OK writes back what the box shows. Confirming the
  // dialog without touching it thus turns the loaded "True" into "false".
  EXPECT_EQ(w.Cell(kColStopOnError, 0), "false");
  EXPECT_EQ(w.Cell(kColOptions, 0), "-sleep 10");
}

TEST(JobLineWindow, DeleteAsksAndSelectsTheRowThatTakesThePlace) {
  struct Case {
    const char* what;
    std::vector<const char*> rows;
    int current;
    std::optional<MsgAnswer> answer;  // nothing: no question
    Numbers left;
    int current_after;
  } cases[] = {
      {"the last of three", {"10", "20", "30"}, 2, MsgAnswer::Ok, {"10", "20"}, 1},
      {"the first of three", {"10", "20", "30"}, 0, MsgAnswer::Ok, {"20", "30"}, 0},
      {"the middle one", {"10", "20", "30"}, 1, MsgAnswer::Ok, {"10", "30"}, 1},
      {"the only row", {"10"}, 0, MsgAnswer::Ok, {}, -1},
      {"answered Cancel", {"10", "20"}, 1, MsgAnswer::Cancel, {"10", "20"}, 1},
      {"an empty job", {}, 0, std::nullopt, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineWindow w({});
    // Rows appended straight to the model do not clear the saved flag: the case answered with
    // Cancel still expects a saved job. A cleared flag after the command therefore comes from the
    // delete.
    for (const char* n : c.rows) w.window.TableModel().AppendRow(MakeRow({n}));
    w.window.SelectGridRow(c.current);
    ScriptedPresenter presenter;
    if (c.answer) presenter.answers.push_back(*c.answer);
    w.window.findChild<QAction*>("DeleteBline")->trigger();
    EXPECT_EQ(w.LineNumbers(), c.left);
    EXPECT_EQ(w.CurrentRow(), c.current_after);
    EXPECT_EQ(w.doc().JobSaved, c.left.size() == c.rows.size());  // unsaved once a row went
    // With no row to delete the command must not even ask, so the empty job expects no box at all.
    // The other cases expect exactly one, whichever way it is answered.
    ASSERT_EQ(presenter.shown.size(), c.answer ? 1u : 0u);
    if (c.answer) {
      EXPECT_EQ(presenter.shown[0].prompt, "Delete Job Line ?");
      EXPECT_EQ(presenter.shown[0].title, "Delete");
      EXPECT_EQ(presenter.shown[0].buttons, MsgButtons::OkCancel);
      EXPECT_EQ(presenter.shown[0].icon, MsgIcon::None);
    }
  }
}

// Answers every message box that comes up with `answer`, counting them.
class AnswerBoxes {
 public:
  // A modal box keeps its caller waiting, so the answer has to come from a timer that fires in the
  // box's own event loop. The box is remembered before it is answered: if answering lets events
  // run, another tick may find the same box still up and must not answer it twice. The timer is a
  // member, so its connection, which captures this, ends with the object.
  explicit AnswerBoxes(std::function<void(QMessageBox&)> answer) : answer_(std::move(answer)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || box == last_) return;
      last_ = box;
      ++answered_;
      answer_(*box);
    });
    timer_.start(10);
  }
  int Answered() const { return answered_; }

 private:
  std::function<void(QMessageBox&)> answer_;
  QTimer timer_;
  // Used only to compare addresses, never dereferenced, since the box it points to may be gone by
  // the next tick.
  QMessageBox* last_ = nullptr;
  int answered_ = 0;
};

TEST(JobLineWindow, OnTheRealDeleteBoxEnterIsCancel) {
  struct Case {
    const char* what;
    std::function<void(QMessageBox&)> answer;
    Numbers left;
  } cases[] = {
      {"Enter", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, {"10", "20"}},
      {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, {"10", "20"}},
      {"OK clicked",
       [](QMessageBox& box) { QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton); },
       {"20"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineWindow w({"10", "20"});
    w.window.SelectGridRow(0);
    QtPresenter presenter;
    presenter.SetOwner(&w.window);
    SetMessagePresenter(&presenter);
    QString text, title;
    bool cancel_is_default = false;
    // Starts as Warning so that NoIcon can only have come from the box.
    QMessageBox::Icon icon = QMessageBox::Warning;
    // The properties are copied before the answer is given, as the answer closes the box and it
    // cannot be asked afterwards.
    AnswerBoxes box([&](QMessageBox& b) {
      text = b.text();
      title = b.windowTitle();
      icon = b.icon();
      cancel_is_default = b.defaultButton() == b.button(QMessageBox::Cancel);
      c.answer(b);
    });
    w.Trigger("DeleteBline");
    // The presenter is a local registered by pointer, so it is taken out before it goes out of
    // scope. This stands ahead of the ASSERT because a failing ASSERT leaves the function at once
    // and would skip it.
    SetMessagePresenter(nullptr);
    ASSERT_EQ(box.Answered(), 1);
    EXPECT_EQ(text, "Delete Job Line ?");
    EXPECT_EQ(title, "Delete");
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_TRUE(cancel_is_default);
    EXPECT_EQ(w.LineNumbers(), c.left);
  }
}

// The presenter's owner is the main window, yet the box must have the dialog as its parent. A box
// parented to the window could come up behind the dialog that is waiting for it.
TEST(JobLineWindow, ABoxOfTheDialogsChecksComesUpOverTheDialog) {
  LineWindow w({"10"});
  QtPresenter presenter;
  presenter.SetOwner(&w.window);
  SetMessagePresenter(&presenter);
  std::vector<QWidget*> parents;
  QStringList texts;
  AnswerBoxes boxes([&](QMessageBox& b) {
    parents.push_back(b.parentWidget());
    texts << b.text();
    QTest::keyClick(&b, Qt::Key_Return);
  });
  // Kept for its address only. It is compared with the recorded parents after the dialog has
  // closed and must not be dereferenced there.
  QWidget* shown = nullptr;
  test::WhenDialogShows steps([&](JobLineDialog& d) {
    shown = &d;
    TypeInto("JobLineNumber", "10");  // the number of the line that exists already
    // Leaving the number field is what starts the duplicate check, so the focus is moved on as Tab
    // would do it. The box then opens and is answered by the timer before the next line reads the
    // field.
    DialogControl("Description")->setFocus(Qt::TabFocusReason);
    test::Settle();
    EXPECT_EQ(Text("JobLineNumber"), "");  // a new line's field is emptied
    Press("CancelButton");
  });
  w.Trigger("AddBline");
  SetMessagePresenter(nullptr);
  ASSERT_TRUE(steps.Ran());
  EXPECT_EQ(texts, QStringList{"This Job Line number already exists"});
  EXPECT_EQ(parents, std::vector<QWidget*>{shown});
  EXPECT_EQ(w.LineNumbers(), Numbers{"10"});
}

// The table holds the real options, and the mask is applied where they are shown: in the dialog's
// field and in what the model returns from data(). Saving has to read the table, or the stars
// would end up in the file.
TEST(JobLineWindow, OptionsFromTheToolAreMaskedInTheGridAndRealInTheFile) {
  ScopedEnv registry("ZELJOB_REGISTRY", ZELJOB_TEST_REGISTRY);
  ScopedEnv answer("ZELJOB_REFTOOL_CONFIG_ANSWER", "-cube FIN -pswd x");
  LineWindow w({"10"});
  ScriptedPresenter presenter;
  std::string field;
  test::WhenDialogShows steps([&](JobLineDialog&) {
    EXPECT_TRUE(test::ChooseType("Run Varo Job (UNIX)"));
    Press("OptionsBut");  // the reference tool answers in its -config mode
    field = DialogControl<QPlainTextEdit>("Options")->toPlainText().toStdString();
    Press("OKButton");
  });
  w.Trigger("AddBline");
  ASSERT_TRUE(steps.Ran());
  EXPECT_TRUE(presenter.shown.empty());
  EXPECT_EQ(field, "-cube FIN -pswd  ******");
  // No number was typed, so the new line took the proposed one, 10 + 10 = 20, and stands in row 1.
  ASSERT_EQ(w.LineNumbers(), (Numbers{"10", "20"}));
  EXPECT_EQ(w.Cell(kColOptions, 1), "-cube FIN -pswd x");
  const QModelIndex options = w.window.TableModel().index(1, 3);
  EXPECT_EQ(w.window.TableModel().data(options).toString(), "-cube FIN -pswd  ******");
  // The accessible text is what a screen reader gets. It is a role of its own, so masking the
  // display text alone would leave the password readable here.
  EXPECT_EQ(w.window.TableModel().data(options, Qt::AccessibleTextRole).toString(),
            "-cube FIN -pswd  ******");

  const std::string job = w.dir / "masked.xml";
  presenter.files.push_back(job);
  w.Trigger("SaveAsBatch");
  const std::string saved = test::ReadFile(job);
  EXPECT_NE(saved.find("options=\"-cube FIN -pswd x\""), std::string::npos) << saved;
  // The opposite mistake: a file holding the mask would lose the real options when it is loaded
  // again.
  EXPECT_EQ(saved.find("******"), std::string::npos);

  // Through Change, tabbing into the read-only field and out: the real options stay.
  test::WhenDialogShows change([&](JobLineDialog&) {
    field = DialogControl<QPlainTextEdit>("Options")->toPlainText().toStdString();
    // The field shows only the masked text. If leaving it stored that text as the options, the
    // password would be replaced by stars, so the focus goes in and out before OK.
    DialogControl("Options")->setFocus(Qt::TabFocusReason);
    test::Settle();
    DialogControl("WaitFor")->setFocus(Qt::TabFocusReason);
    test::Settle();
    Press("OKButton");
  });
  w.Trigger("ChangeBline");
  ASSERT_TRUE(change.Ran());
  EXPECT_EQ(field, "-cube FIN -pswd  ******");
  EXPECT_EQ(w.Cell(kColOptions, 1), "-cube FIN -pswd x");
}

// std::system returns a wait status, not the exit code, and WEXITSTATUS is meaningful only after a
// normal exit. In the usual encoding an exit code of 3 arrives as 768 and is returned as 3. A
// shell ended by a signal gives -1, which no exit code can equal.
int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(JobLineWindow, MakeBatchFileWritesALauncherThatRunsTheSavedJob) {
  ScopedEnv registry("ZELJOB_REGISTRY", ZELJOB_TEST_REGISTRY);
  LineWindow w({});
  w.window.TableModel().AppendRow(MakeRow({"10", "Stage Loader", "-sleep 10"}));
  w.window.TableModel().AppendRow(MakeRow({"20", "Hierarchy Purge", "-keep 7", "10"}));
  ScriptedPresenter presenter;
  // Both names contain a space, so the launcher works only if it quotes the job's path, and the
  // command below has to quote the launcher's.
  const std::string job = w.dir / "nightly job.xml";
  const std::string launcher = w.dir / "run nightly.sh";
  // Used up in order: SaveBatch takes the first path, MakeBatch the second. That is why the
  // launcher's file request is looked up as requests[1].
  presenter.files = {job, launcher};
  w.Trigger("SaveBatch");
  ASSERT_TRUE(w.doc().JobSaved);
  w.Trigger("MakeBatch");
  ASSERT_EQ(presenter.requests.size(), 2u);
  EXPECT_EQ(presenter.requests[1].title, "Create .bat file that executes this job");
  EXPECT_TRUE(presenter.shown.empty());

  // Run as a scheduler would, with nothing of this environment: the program finds its tools
  // and registry from where it lies.
  test::LogSocket log(w.dir / "log.sock");
  // env -i also drops the registry variable set at the top of the test. Only the socket path is
  // handed over, so that the log entry arrives at the test's socket, and stderr goes to a file to
  // explain a failing status.
  const int status =
      RunShell("env -i ZELJOB_EVENTLOG_SOCKET=" + ShellQuote(w.dir / "log.sock") + " /bin/sh " +
               ShellQuote(launcher) + " 2>" + ShellQuote(w.dir / "err.txt"));
  EXPECT_EQ(status, 0) << test::ReadFile(w.dir / "err.txt");
  EXPECT_NE(test::ReadFile(w.dir / "admin.htm").find("Nightly"), std::string::npos);
  EXPECT_TRUE(test::FileExists(w.dir / "user.htm"));
  const std::vector<std::string> entries = log.Drain();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0].find("Finished without errors"), std::string::npos) << entries[0];
}

TEST(JobLineWindow, AJobTypedIntoTheDialogIsSavedReopenedAndRun) {
  ScopedEnv registry("ZELJOB_REGISTRY", ZELJOB_TEST_REGISTRY);
  // Declared outside the inner block because it has to outlive the first window: the script, the
  // copied job file and the results of the run are all kept here.
  test::TempDir dir;
  ScriptedPresenter presenter;
  const std::string script = dir / "archive step.sh";
  // The script writes each argument it receives on a line of its own, which makes visible how the
  // options text was split into arguments.
  test::WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + (dir / "args.txt") + "\"\n",
                  true);
  std::vector<std::string> proposals;
  {
    LineWindow w({});
    // Fills one new line through the dialog. The proposed number is recorded before fill types
    // anything, and fill must leave the dialog open because OK is pressed here.
    auto add = [&](std::function<void()> fill) {
      test::WhenDialogShows steps([&](JobLineDialog&) {
        proposals.push_back(Text("JobLineNumber"));
        fill();
        Press("OKButton");
      });
      w.Trigger("AddBline");
      EXPECT_TRUE(steps.Ran());
    };
    add([] {
      TypeInto("Description", "Load customers");
      EXPECT_TRUE(test::ChooseType("Stage Loader"));
      // Has to be alive while OptionsBut is pressed and ends with this fill, so the next line's
      // tool call gets its own answer.
      ScopedEnv answer("ZELJOB_REFTOOL_CONFIG_ANSWER", "-source CRM -sleep 50");
      Press("OptionsBut");
      QTest::mouseClick(DialogControl<QCheckBox>("StopOnError"), Qt::LeftButton);
    });
    add([] {
      TypeInto("Description", "Purge hierarchy");
      EXPECT_TRUE(test::ChooseType("Hierarchy Purge"));
      ScopedEnv answer("ZELJOB_REFTOOL_CONFIG_ANSWER", "-keep 7 -sleep 20");
      Press("OptionsBut");
      TypeInto("WaitFor", "10");
    });
    add([&] {
      TypeInto("Description", "Archive");
      EXPECT_TRUE(test::ChooseType("User Batchfile"));
      TypeInto("OwnProgram", QString::fromStdString(script));
      TypeInto("Options", "alpha \"b c\"");
      TypeInto("WaitFor", "10,20");
    });
    // An empty job proposes 10 and each later line the last number plus 10. None of the fills
    // types a number, so these are also the numbers the lines get.
    EXPECT_EQ(proposals, (Numbers{"10", "20", "30"}));
    EXPECT_TRUE(presenter.shown.empty());
    presenter.files.push_back(w.dir / "typed.xml");
    w.Trigger("SaveBatch");
    ASSERT_TRUE(w.doc().JobSaved);
    // Copied before the block ends, since the window's folder goes away with it.
    std::filesystem::copy_file(w.dir / "typed.xml", dir / "typed.xml");
  }

  // Reopened in a window of its own, from a folder the first window's job did not know.
  MainWindow window;
  window.show();
  presenter.files.push_back(dir / "typed.xml");
  window.OpenJob();
  const JobLineTable& t = window.Document().Table;
  ASSERT_EQ(t.JobLineCount(), 3);
  struct Want {
    const char* number;
    const char* type;
    const char* options;
    const char* wait;
    const char* stop;
  } want[] = {{"10", "Stage Loader", "-source CRM -sleep 50", "", "true"},
              {"20", "Hierarchy Purge", "-keep 7 -sleep 20", "10", "false"},
              {"30", "User Batchfile", "alpha \"b c\"", "10,20", "false"}};
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(t.At(kColNumber, r).Text(), want[r].number);
    EXPECT_EQ(t.At(kColType, r).Text(), want[r].type);
    EXPECT_EQ(t.At(kColOptions, r).Text(), want[r].options);
    EXPECT_EQ(t.At(kColWait, r).Text(), want[r].wait);
    EXPECT_EQ(t.At(kColStopOnError, r).Text(), want[r].stop);
    EXPECT_EQ(t.At(kColActive, r).Text(), "true");
  }
  EXPECT_EQ(t.At(kColOwnProgram, 2).Text(), script);

  // The header names the first window's scratch folder, gone now: point it here and run.
  test::FillValidHeader(window, dir);
  // The socket is opened before the job is started so that it is there when the run writes its log
  // entry.
  test::LogSocket log(dir / "log.sock");
  ScopedEnv socket("ZELJOB_EVENTLOG_SOCKET", dir / "log.sock");
  presenter.answers.push_back(MsgAnswer::Ok);  // "Execute Job ?"
  window.findChild<QAction*>("ExecuteJob")->trigger();
  ASSERT_EQ(window.Runs().size(), 1u);
  RunSession* run = window.Runs().back();
  // The run goes on after the trigger returns, so the states and files below mean something only
  // once it has stopped. A timeout ends the test here instead of checking half a run.
  ASSERT_TRUE(test::WaitUntil([&] { return !run->Running(); }));
  std::vector<std::string> states;
  for (const MonitorLine& l : run->Progress().Lines())
    states.push_back(std::to_string(l.number) + " " + LineStateText(l.state));
  EXPECT_EQ(states, (Numbers{"10 OK", "20 OK", "30 OK"}));
  EXPECT_EQ(run->Progress().StatusText(), "Finished without errors");
  // The options alpha "b c" reach the script as two arguments: the quotes hold b and c together
  // and are themselves removed. Splitting at each space would give three lines.
  EXPECT_EQ(test::ReadFile(dir / "args.txt"), "alpha\nb c\n");
  EXPECT_TRUE(test::FileExists(dir / "admin.htm"));
  EXPECT_EQ(log.Drain().size(), 1u);
}

}  // namespace
}  // namespace zeljob
