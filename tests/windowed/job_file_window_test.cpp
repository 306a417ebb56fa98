// The job file commands on the real window, through the message and file dialog seam: the
// saved flag, the save question and each way a save can fail, the caption, Open, Save and
// Save As with real files read back, Execute's checks, closing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <optional>

#include "jobfile/job_file.h"
#include "support/other_user.h"
#include "window_support.h"

namespace zeljob {
namespace {

using test::Field;
using test::MakeRow;
using testing::ScriptedPresenter;

// A window holding a valid job of two lines in a scratch folder.
struct JobWindow {
  // Declared before the window so that it is destroyed after it: the folder outlives the window
  // whose job points into it.
  test::TempDir dir;
  MainWindow window;
  JobWindow() {
    test::FillValidHeader(window, dir);
    window.TableModel().AppendRow(MakeRow({"10", "Stage Loader", "-sleep 10"}));
    window.TableModel().AppendRow(MakeRow({"20", "Hierarchy Purge", "-keep 7", "10"}));
  }
  // A reference to the window's own document, so setting JobSaved through it changes what the
  // window believes.
  JobDocument& doc() { return window.Document(); }
  std::string File(const std::string& name) { return dir / name; }
};

// Uses EXPECT for each part, so one failing message reports all its differences at once.
void ExpectMessage(const Message& m, const std::string& prompt, const std::string& title,
                   MsgButtons buttons, MsgIcon icon) {
  EXPECT_EQ(m.prompt, prompt);
  EXPECT_EQ(m.title, title);
  EXPECT_EQ(m.buttons, buttons);
  EXPECT_EQ(m.icon, icon);
}

// The file is read back in a second window, so what is checked there has to come from the file and
// not from the first window's memory.
TEST(JobFileCommands, SaveAsWritesTheFileOpenReadsItBack) {
  JobWindow w;
  ScriptedPresenter presenter;
  const std::string path = w.File("nightly.xml");
  presenter.files.push_back(path);
  w.window.SaveJob();  // unbound: Save is Save As
  ASSERT_EQ(presenter.requests.size(), 1u);
  EXPECT_EQ(presenter.requests[0].kind, FileDialogKind::Save);
  EXPECT_EQ(presenter.requests[0].title, "Save Extraction Job");
  EXPECT_EQ(presenter.requests[0].filter, "Extraction Jobs (*.xml)|*.xml");
  EXPECT_EQ(presenter.requests[0].default_suffix, "xml");
  EXPECT_TRUE(presenter.shown.empty());
  EXPECT_TRUE(w.doc().JobSaved);
  EXPECT_EQ(w.doc().CurrentJobFile, path);
  EXPECT_EQ(test::ShownCaption(w.window).toStdString(), "Tolvaran (" + path + ")");

  // This window has no lines, so opening a job asks no save question and the first message shown
  // is the failed open. The presenter is shared, so its requests go on counting from the first
  // window's save; back() is the latest.
  MainWindow other;
  presenter.files.push_back("  " + path + " ");  // blanks around a chosen name
  other.OpenJob();
  // The blanks make no file: the open fails and leaves the empty job.
  ASSERT_EQ(presenter.shown.size(), 1u);
  ExpectMessage(presenter.shown[0], "Job file does not exist", "Open", MsgButtons::Ok,
                MsgIcon::Exclamation);
  EXPECT_EQ(test::ShownCaption(other), "Tolvaran");
  presenter.files.push_back(path);
  other.OpenJob();
  EXPECT_EQ(presenter.requests.back().title, "Open Extraction Job");
  // The folder the editor last saved a job in (remembered across windows and starts), else
  // "../Jobs".
  EXPECT_EQ(presenter.requests.back().initial_folder, w.dir.path().string());
  EXPECT_EQ(presenter.requests.back().initial_path, "");  // no file name, even without ../Jobs
  EXPECT_EQ(presenter.requests.back().kind, FileDialogKind::Open);
  EXPECT_EQ(test::ShownCaption(other).toStdString(), "Tolvaran (" + path + ")");
  EXPECT_TRUE(other.Document().JobSaved);
  EXPECT_EQ(Field(other, "JobDescription")->text(), "Nightly");
  EXPECT_EQ(Field(other, "LogFileDir")->text().toStdString(), w.dir / "log");
  ASSERT_EQ(other.TableModel().rowCount(), 2);
  // The values given to MakeRow are not in column order: the second one, the type, is found in
  // column 2.
  EXPECT_EQ(other.TableModel().data(other.TableModel().index(1, 2)).toString(), "Hierarchy Purge");
}

TEST(JobFileCommands, OpenShowsOnlyTheRowsOfTheFile) {
  JobWindow w;
  ScriptedPresenter presenter;
  const std::string small = w.File("small.xml");
  JobDocument one;
  one.JobDescription = "one line";
  one.LogFile = "a.htm";
  one.UserFile = "b.htm";
  one.LogFileDir = "/tmp";
  // The appended row is a placeholder that the next line replaces as a whole.
  one.Table.AppendRow();
  one.Table.RowAt(0) = MakeRow({"7", "Stage Loader", "-x"});
  ASSERT_TRUE(Export(one, small, false));
  // The window now has three lines against one in the file, so rows left over from the old job
  // would show in the row count.
  w.window.TableModel().AppendRow(MakeRow({"30"}));
  // The job in the window was never saved, so Open asks first; No lets it go on without writing.
  presenter.answers.push_back(MsgAnswer::No);  // do not save the three lines
  presenter.files.push_back(small);
  w.window.OpenJob();
  ASSERT_EQ(w.window.TableModel().rowCount(), 1);
  EXPECT_EQ(w.window.TableModel().data(w.window.TableModel().index(0, 0)).toString(), "7");
  EXPECT_EQ(Field(w.window, "JobDescription")->text(), "one line");
}

TEST(JobFileCommands, OpenOfANonJobFileKeepsThePreviousJob) {
  JobWindow w;
  ScriptedPresenter presenter;
  const std::string bad = w.File("bad.xml");
  test::WriteFile(bad, "<other/>");
  // Marked as saved so that Open asks no question and the only message is the one about the bad
  // file.
  w.doc().JobSaved = true;
  presenter.files.push_back(bad);
  w.window.OpenJob();
  ASSERT_EQ(presenter.shown.size(), 1u);
  ExpectMessage(presenter.shown[0], "This is no Zel Job Extraction specification file", "Open",
                MsgButtons::Ok, MsgIcon::Exclamation);
  EXPECT_EQ(w.window.TableModel().rowCount(), 2);
  // The job was never bound to a file, and the failed open must not bind it to the bad one.
  EXPECT_EQ(test::ShownCaption(w.window), "Tolvaran");
  EXPECT_EQ(Field(w.window, "JobDescription")->text(), "Nightly");
}

// The steps build on each other through the file the editor is bound to: first bound.xml, still
// bound.xml after the No, then other.xml after the Yes, which is where the last plain Save has to
// write.
TEST(JobFileCommands, SaveAsOverwriteRules) {
  JobWindow w;
  ScriptedPresenter presenter;
  const std::string bound = w.File("bound.xml");
  const std::string other = w.File("other.xml");
  presenter.files.push_back(bound);
  w.window.SaveJobAs();
  ASSERT_TRUE(test::FileExists(bound));
  // This text is no job, so finding it unchanged later proves that nothing was written after the
  // No.
  test::WriteFile(other, "keep me");

  // The file the editor is bound to: written without a question.
  Field(w.window, "JobDescription")->setText("second");
  presenter.files.push_back(bound);
  w.window.SaveJobAs();
  // The list holds every message since the start of the test, so this covers the first save to a
  // new name as well.
  EXPECT_TRUE(presenter.shown.empty());
  // The description was changed after the first save, so the word can only come from the second
  // one.
  EXPECT_NE(test::ReadFile(bound).find("second"), std::string::npos);

  // Another existing file: the question; No keeps the binding and the other file.
  presenter.files.push_back(other);
  presenter.answers.push_back(MsgAnswer::No);
  w.window.SaveJobAs();
  ASSERT_EQ(presenter.shown.size(), 1u);
  ExpectMessage(presenter.shown[0], "File " + other + " already exists ! Ovewrite ?",
                "Save as " + other, MsgButtons::YesNo, MsgIcon::None);
  EXPECT_EQ(test::ReadFile(other), "keep me");
  EXPECT_EQ(test::ShownCaption(w.window).toStdString(), "Tolvaran (" + bound + ")");
  // Yes replaces it and binds the editor to it.
  presenter.files.push_back(other);
  presenter.answers.push_back(MsgAnswer::Yes);
  w.window.SaveJobAs();
  EXPECT_NE(test::ReadFile(other).find("second"), std::string::npos);
  EXPECT_EQ(w.doc().CurrentJobFile, other);
  EXPECT_EQ(test::ShownCaption(w.window).toStdString(), "Tolvaran (" + other + ")");

  // Save on a bound job replaces the file without a question or dialog.
  Field(w.window, "JobDescription")->setText("third");
  w.window.SaveJob();
  EXPECT_NE(test::ReadFile(other).find("third"), std::string::npos);
  EXPECT_TRUE(w.doc().JobSaved);
}

// Each case starts from a saved job, does one thing and looks at the flag. Typing the log folder
// leaves the flag set, while a picker clears it even when its dialog is cancelled.
TEST(JobFileCommands, EventsThatChangeTheSavedFlag) {
  JobWindow w;
  ScriptedPresenter presenter;
  presenter.files.push_back(w.File("job.xml"));
  w.window.SaveJobAs();
  ASSERT_TRUE(w.doc().JobSaved);
  struct Case {
    const char* what;
    // The actions capture the window and the presenter by reference; both are declared earlier and
    // outlive the table.
    std::function<void()> act;
    bool saved_after;
  } cases[] = {
      {"type a folder", [&] { Field(w.window, "LogFileDir")->setText("/tmp/x"); }, true},
      {"type the description", [&] { Field(w.window, "JobDescription")->setText("d"); }, false},
      {"type the admin report", [&] { Field(w.window, "LogFile")->insert("x"); }, false},
      {"type the user report", [&] { Field(w.window, "UserFile")->insert("x"); }, false},
      {"admin picker cancelled",
       [&] {
         presenter.files.push_back(std::nullopt);
         w.window.PickLogFile();
       },
       false},
      {"user picker cancelled",
       [&] {
         presenter.files.push_back(std::nullopt);
         w.window.PickUserFile();
       },
       false},
      {"folder picker cancelled",
       [&] {
         presenter.files.push_back(std::nullopt);
         w.window.PickLogFileDir();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes the edit of the case before. An "x" put into a report name, for example, could make
    // the header one that SaveJob refuses, and the flag would then not be set again.
    test::FillValidHeader(w.window, w.dir);
    // The job has been bound since the start of the test, so this needs no file dialog and takes
    // nothing from the queue meant for the case.
    w.window.SaveJob();
    ASSERT_TRUE(w.doc().JobSaved);
    c.act();
    EXPECT_EQ(w.doc().JobSaved, c.saved_after);
  }
}

TEST(JobFileCommands, PickersFillTheFieldsAndRememberTheFilter) {
  JobWindow w;
  ScriptedPresenter presenter;
  // The picker treats an empty field differently from a filled one; the empty case, which sets the
  // filter and the default folder, has to come first.
  Field(w.window, "LogFile")->clear();
  presenter.files.push_back(w.File("picked.htm"));
  w.window.PickLogFile();
  EXPECT_EQ(Field(w.window, "LogFile")->text().toStdString(), w.File("picked.htm"));
  ASSERT_EQ(presenter.requests.size(), 1u);
  EXPECT_EQ(presenter.requests[0].title, "Log File (Administrators)");
  // An open-file dialog: choosing an existing report asks nothing, a new name is allowed.
  EXPECT_EQ(presenter.requests[0].kind, FileDialogKind::Open);
  EXPECT_TRUE(presenter.requests[0].may_be_new);
  EXPECT_FALSE(presenter.requests[0].confirm_overwrite);
  EXPECT_EQ(presenter.requests[0].filter, "Zel Report Files (*.htm)|*.htm");
  EXPECT_EQ(presenter.requests[0].default_suffix, "htm");
  EXPECT_NE(presenter.requests[0].initial_folder.find("/../log"), std::string::npos);
  EXPECT_EQ(presenter.requests[0].initial_path, "");  // the folder never becomes the name
  // A filled field starts the dialog at its file; the filter stays as it was.
  presenter.files.push_back(std::nullopt);
  w.window.PickLogFile();
  EXPECT_EQ(presenter.requests[1].initial_path, w.File("picked.htm"));
  EXPECT_EQ(presenter.requests[1].filter, "Zel Report Files (*.htm)|*.htm");
  EXPECT_EQ(Field(w.window, "LogFile")->text().toStdString(), w.File("picked.htm"));
  // The user file's dialog never ran with an empty field: no filter yet.
  presenter.files.push_back(std::nullopt);
  // FillValidHeader had filled this field, so the picker takes the path for a filled field from
  // the start. The filter set for the administrators' file does not carry over, which shows that
  // each picker remembers its own.
  w.window.PickUserFile();
  EXPECT_EQ(presenter.requests[2].title, "Log File (End Users)");
  EXPECT_EQ(presenter.requests[2].filter, "");

  // The folder picker: a blank field gets the default folder, kept when cancelled.
  Field(w.window, "LogFileDir")->setText("  ");
  presenter.files.push_back(std::nullopt);
  // The blank field is filled before the dialog is answered, so the default folder stays although
  // the dialog is cancelled.
  w.window.PickLogFileDir();
  EXPECT_TRUE(Field(w.window, "LogFileDir")->text().endsWith("/../log"));
  presenter.files.push_back(w.dir.path().string() + "/");
  w.window.PickLogFileDir();
  // The trailing slash of the chosen folder is dropped: "dir/" ends up in the field as "dir".
  EXPECT_EQ(Field(w.window, "LogFileDir")->text().toStdString(), w.dir.path().string());
  // The window is never shown in this test, so there may be no focus widget at all; if there is
  // one, it has to be the folder field.
  EXPECT_EQ(QApplication::focusWidget() == nullptr ||
                QApplication::focusWidget() == Field(w.window, "LogFileDir"),
            true);
}

// How the save after a Yes is made to end. Rows without a question, or with No or Cancel, carry
// Written only as a filler, since the value is acted on after a Yes alone.
enum class SaveOutcome {
  Written,
  HeaderRefused,
  DialogCancelled,
  OverwriteDeclined,
  WriteFails,
  LinkRefused
};

// Each row prepares a job, queues the answers and calls NewJob, which has to settle the save
// question before it may empty the window. A save that fails or is broken off has to leave the job
// in place.
TEST(CheckSave, EachAnswerAndEachWayASaveFails) {
  struct Case {
    const char* what;
    bool lines;
    bool changed;
    bool bound;
    std::optional<MsgAnswer> answer;  // nothing: no question expected
    SaveOutcome outcome;
    // True when NewJob has to end with an empty, unbound job; false when the lines and the
    // description have to be still there.
    bool new_goes_on;
  } cases[] = {
      {"no lines", false, true, false, std::nullopt, SaveOutcome::Written, true},
      {"nothing changed", true, false, true, std::nullopt, SaveOutcome::Written, true},
      {"No", true, true, false, MsgAnswer::No, SaveOutcome::Written, true},
      {"Cancel", true, true, false, MsgAnswer::Cancel, SaveOutcome::Written, false},
      {"Yes, unbound, written", true, true, false, MsgAnswer::Yes, SaveOutcome::Written, true},
      {"Yes, bound, written", true, true, true, MsgAnswer::Yes, SaveOutcome::Written, true},
      {"Yes, header refused", true, true, true, MsgAnswer::Yes, SaveOutcome::HeaderRefused, false},
      {"Yes, dialog cancelled", true, true, false, MsgAnswer::Yes, SaveOutcome::DialogCancelled,
       false},
      {"Yes, overwrite declined", true, true, false, MsgAnswer::Yes, SaveOutcome::OverwriteDeclined,
       false},
      {"Yes, write fails", true, true, true, MsgAnswer::Yes, SaveOutcome::WriteFails, false},
      // As root: the job file's name in a shared folder, made a link by another user.
      {"Yes, write refused", true, true, true, MsgAnswer::Yes, SaveOutcome::LinkRefused, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test::OtherUser intruder;
    if (c.outcome == SaveOutcome::LinkRefused) {
      // Acting as another user takes root, so without it the row is skipped and not failed.
      if (::geteuid() != 0) continue;
      ASSERT_TRUE(intruder.ok()) << "no free user id";
    }
    test::TempDir dir;
    MainWindow window;
    ScriptedPresenter presenter;
    test::FillValidHeader(window, dir);
    const std::string path = dir / "job.xml";
    // A changed header alone raises no question: the row "no lines" has a changed description and
    // still expects none.
    if (c.lines) window.TableModel().AppendRow(MakeRow({"10"}));
    if (c.bound) {
      presenter.files.push_back(path);
      window.SaveJobAs();
    }
    if (!c.changed) window.Document().JobSaved = true;
    // Has to follow SaveJobAs, which would set the saved flag again and write the new text too
    // early.
    if (c.changed) Field(window, "JobDescription")->setText("changed");
    // Queued before any answer the switch adds, because the save question comes first: for a
    // declined overwrite the queue is Yes, then No.
    if (c.answer) presenter.answers.push_back(*c.answer);
    // Messages from the preparation are left out, so the index of the save question does not
    // depend on them.
    const std::size_t shown_before = presenter.shown.size();
    if (c.answer == MsgAnswer::Yes) {
      switch (c.outcome) {
        case SaveOutcome::Written:
          // An unbound job asks for a file name after the Yes; a bound one goes straight to its
          // file.
          if (!c.bound) presenter.files.push_back(path);
          break;
        case SaveOutcome::HeaderRefused:
          // The report fields take .htm names, and this one is enough to have the header refused
          // before anything is written.
          Field(window, "UserFile")->setText("x.html");
          break;
        case SaveOutcome::DialogCancelled:
          presenter.files.push_back(std::nullopt);
          break;
        case SaveOutcome::OverwriteDeclined:
          // The file has to exist already, or the overwrite question to be declined would not come
          // up.
          test::WriteFile(path, "old");
          presenter.files.push_back(path);
          presenter.answers.push_back(MsgAnswer::No);
          break;
        case SaveOutcome::WriteFails:
          // The job is bound here, so SaveJobAs has already created the file, and its name has to
          // be free before a folder can take it.
          std::filesystem::remove(path);
          std::filesystem::create_directory(path);  // a folder where the file should go
          break;
        case SaveOutcome::LinkRefused:
          std::filesystem::remove(path);
          // The target is readable by root only, while the folder gets mode 01777, open to all
          // with the sticky bit as in /tmp. The other user can therefore place a link there but
          // cannot touch the target directly.
          test::WriteFile(dir / "victim", "root only\n");
          ::chmod((dir / "victim").c_str(), 0600);
          ::chmod(dir.path().c_str(), 01777);
          // Do hands back the result of the function it runs as the other user; 0 means that the
          // link was made.
          ASSERT_EQ(intruder.Do([&] {
            return ::symlink((dir / "victim").c_str(), path.c_str()) == 0 ? 0 : 1;
          }),
                    0);
          break;
      }
    }
    // Holds the number of lines before NewJob, to compare with when the job has to stay.
    const std::int16_t answer_before = window.Document().Table.JobLineCount();
    window.NewJob();
    if (c.answer) {
      // An ASSERT, because the next line reads the message at this index.
      ASSERT_GT(presenter.shown.size(), shown_before);
      ExpectMessage(presenter.shown[shown_before], "Do you want to save current job ?", "Save Job",
                    MsgButtons::YesNoCancel, MsgIcon::None);
    } else {
      EXPECT_EQ(presenter.shown.size(), shown_before);
    }
    if (c.new_goes_on) {
      EXPECT_EQ(window.TableModel().rowCount(), 0);
      EXPECT_EQ(test::ShownCaption(window), "Tolvaran");
      EXPECT_TRUE(Field(window, "JobDescription")->text().isEmpty());
      EXPECT_TRUE(Field(window, "LogFileDir")->text().isEmpty());
      // An emptied table goes back to a capacity of two rows, however many the old job had.
      EXPECT_EQ(window.Document().Table.TableRowCapacity(), 2);
    } else {
      EXPECT_EQ(window.TableModel().rowCount(), answer_before);
      EXPECT_FALSE(Field(window, "JobDescription")->text().isEmpty());
    }
    if (c.answer == MsgAnswer::Yes && c.outcome == SaveOutcome::Written) {
      // The word was typed after the first save of a bound job, so it proves that the save after
      // the Yes wrote the file.
      EXPECT_NE(test::ReadFile(path).find("changed"), std::string::npos);
    }
    if (c.outcome == SaveOutcome::LinkRefused) {
      // Exactly two: the save question and the refusal.
      ASSERT_EQ(presenter.shown.size(), shown_before + 2);
      EXPECT_EQ(presenter.shown.back().prompt, "Job file " + path + " could not be saved: " + path +
                                                   " is a link another user could have made");
      // Root could have written through the link, so the unchanged text shows that the save did
      // not follow it.
      EXPECT_EQ(test::ReadFile(dir / "victim"), "root only\n");
      EXPECT_FALSE(window.Document().JobSaved);
    }
  }
}

// Execute is stopped in every row, either for lack of an active line or by Cancel at the question,
// so no row starts a run.
TEST(Execute, ChecksBeforeARunStarts) {
  struct Case {
    const char* what;
    // The fifth value is the active flag. Its spelling counts: "True" with a capital T is as
    // inactive as "false".
    std::vector<test::Line> lines;
    bool valid_header;
    bool bound;
    std::vector<std::string> prompts;  // in order
    // Used only when the last prompt is the question "Execute Job ?"; the other rows queue no
    // answer.
    MsgAnswer confirm;
  } cases[] = {
      {"no lines", {}, true, true, {"No batchlines to execute"}, MsgAnswer::Ok},
      {"only inactive lines",
       {{"10", "Stage Loader", "", "", "false"}, {"20", "Stage Loader", "", "", "True"}},
       true,
       true,
       {"No batchlines to execute"},
       MsgAnswer::Ok},
      {"never saved, dialog cancelled",
       {{"10"}},
       true,
       false,
       {"Execute Job ?"},
       MsgAnswer::Cancel},
      {"empty description",
       {{"10"}},
       false,
       true,
       {"Please enter description", "Execute Job ?"},
       MsgAnswer::Cancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    MainWindow window;
    ScriptedPresenter presenter;
    test::FillValidHeader(window, dir);
    for (const test::Line& l : c.lines) window.TableModel().AppendRow(MakeRow(l));
    // Saved while the header is still valid; the description is blanked only afterwards. An
    // unbound job has a cancelled file dialog waiting instead, in case a name is asked for.
    if (c.bound) {
      presenter.files.push_back(dir / "job.xml");
      window.SaveJobAs();
    } else {
      presenter.files.push_back(std::nullopt);
    }
    if (!c.valid_header) Field(window, "JobDescription")->setText(" ");
    // Every box takes the next answer: OK for the messages before the question.
    if (c.prompts.back() == "Execute Job ?") {
      // Starts at 1 to leave out the question itself: with two prompts the queue becomes Ok, then
      // Cancel.
      for (std::size_t i = 1; i < c.prompts.size(); ++i) presenter.answers.push_back(MsgAnswer::Ok);
      presenter.answers.push_back(c.confirm);
    }
    window.ExecuteJob();
    // The counts have to match before the loop may index both lists.
    ASSERT_EQ(presenter.shown.size(), c.prompts.size());
    for (std::size_t i = 0; i < c.prompts.size(); ++i)
      EXPECT_EQ(presenter.shown[i].prompt, c.prompts[i]);
    const Message& last = presenter.shown.back();
    EXPECT_EQ(last.title, "Execute");
    if (c.prompts.back() == "Execute Job ?") {
      EXPECT_EQ(last.buttons, MsgButtons::OkCancel);
      EXPECT_EQ(last.icon, MsgIcon::None);
    } else {
      EXPECT_EQ(last.icon, MsgIcon::Exclamation);
    }
    EXPECT_TRUE(window.Runs().empty());
  }
}

// Exit is tried on an unsaved job with each answer: Cancel has to keep the window open and No has
// to close it without saving.
TEST(Closing, TheSaveQuestionDecides) {
  for (const MsgAnswer answer : {MsgAnswer::Cancel, MsgAnswer::No}) {
    JobWindow w;
    // The window has to be really on screen first, or its being hidden afterwards would prove
    // nothing.
    w.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    ScriptedPresenter presenter;
    QSignalSpy closed(&w.window, &MainWindow::EditorClosed);
    presenter.answers.push_back(answer);
    // Goes through the menu action, so the link from the Exit item to closing is tested too.
    w.window.findChild<QAction*>("Exit")->trigger();
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].prompt, "Do you want to save current job ?");
    EXPECT_EQ(w.window.isVisible(), answer == MsgAnswer::Cancel);
    // The signal may come only when the window does close, and then exactly once.
    EXPECT_EQ(closed.count(), answer == MsgAnswer::Cancel ? 0 : 1);
  }
}

}  // namespace
}  // namespace zeljob
