// The job line lists of "Job Line Details" on the real window: what the user typed stays, OK
// names every item it does not take and selects the first, and a job loaded with a wait on a
// higher number can still be edited. And the saved state: a command that changed nothing
// leaves it, the caption's modified marker follows it.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QWindow>

#include "job_line_dialog_driver.h"
#include "window_support.h"

namespace zeljob {
namespace {

using test::DialogControl;
using test::LineWindow;
using test::Press;
using test::TypeInto;
using testing::ScriptedPresenter;
using Numbers = std::vector<std::string>;

QLineEdit* Edit(const char* name) {
  return DialogControl<QLineEdit>(name);
}

// What a list field shows after OK was refused.
struct AfterOk {
  bool open = false;
  std::string text;
  std::string selected;
  std::string focus;
};

// Changes the current line: types `typed` into `field` key by key, moves on with Tab as a user
// does, then presses OK.
AfterOk TypeAndOk(LineWindow& w, const char* field, const QString& typed) {
  AfterOk after;
  test::WhenDialogShows steps([&](JobLineDialog& d) {
    TypeInto(field, typed);
    QTest::keyClick(Edit(field), Qt::Key_Tab);
    test::Settle();
    Press("OKButton");
    after.open = d.isVisible();
    const auto* edit = d.findChild<QLineEdit*>(QString::fromLatin1(field));
    after.text = edit->text().toStdString();
    after.selected = edit->selectedText().toStdString();
    QWidget* focus = QApplication::focusWidget();
    after.focus = focus ? focus->objectName().toStdString() : "";
  });
  w.Trigger("ChangeBline");
  EXPECT_TRUE(steps.Ran() || after.open);
  return after;
}

TEST(JobLineListsWindow, OkKeepsTheTypedTextNamesEveryBadItemAndSelectsTheFirst) {
  struct Case {
    const char* what;
    const char* field;
    const char* typed;
    const char* prompt;
    const char* title;
    std::vector<std::string> named;  // in the box's detail
    const char* selected;
  } cases[] = {
      {"a missing line, letters and a number past the last one",
       "WaitFor",
       "10, 5, abc, 40000",
       "Job Line 5 does not exist !",
       "Wait for JobLine(s)",
       {"5:", "abc:", "40000:", "32767"},
       "5"},
      {"letters first",
       "WaitFor",
       "x1, 20",
       "Job Line x1 does not exist !",
       "Wait for JobLine(s)",
       {"x1:"},
       "x1"},
      {"no comma between two numbers",
       "SkipOnError",
       "40 50",
       "Job Line Numbers must be separated with commas !",
       "Skip JobLine(s) on error",
       {"40 50:"},
       "40 50"},
      {"the ordering rule",
       "RepeatOnSuccess",
       "10, 40",
       "Only this job line or job lines with a lower number can be repeated !",
       "Repeat JobLine(s) on success",
       {"40:"},
       "40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineWindow w({"10", "20", "30", "40"});
    w.window.SelectGridRow(2);  // line 30
    ScriptedPresenter presenter;
    const AfterOk after = TypeAndOk(w, c.field, c.typed);
    EXPECT_TRUE(after.open);
    EXPECT_EQ(after.text, c.typed);  // nothing typed vanished, nothing was cleared
    EXPECT_EQ(after.selected, c.selected);
    EXPECT_EQ(after.focus, c.field);
    // Leaving the field showed nothing; OK showed one box for the list.
    ASSERT_EQ(presenter.shown.size(), 1u);
    const Message& box = presenter.shown[0];
    EXPECT_EQ(box.prompt, c.prompt);
    EXPECT_EQ(box.title, c.title);
    EXPECT_EQ(box.icon, MsgIcon::Exclamation);
    for (const std::string& item : c.named)
      EXPECT_NE(box.detail.find(item), std::string::npos) << item << " in " << box.detail;
    EXPECT_EQ(w.Cell(kColWait, 2), "");  // the line is as it was
    EXPECT_TRUE(w.doc().JobSaved);
  }
}

TEST(JobLineListsWindow, ALoadedWaitOnAHigherNumberStaysEditable) {
  // Legal in the file and in a run: line 10 waits for line 30.
  LineWindow w(std::vector<test::Line>{{"10", "Stage Loader", "-sleep 1", "30"}, {"20"}, {"30"}});
  w.window.SelectGridRow(0);
  {
    ScriptedPresenter presenter;
    const AfterOk after = TypeAndOk(w, "Description", "renamed");
    EXPECT_FALSE(after.open);
    EXPECT_EQ(w.Cell(kColDescription, 0), "renamed");
    EXPECT_EQ(w.Cell(kColWait, 0), "30");
    // A warning, not a refusal.
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(presenter.shown[0].title, "Wait for JobLine(s)");
    EXPECT_NE(presenter.shown[0].detail.find("30"), std::string::npos);
  }
  // A new wait on a higher number is refused as before, the loaded one still only warned of.
  ScriptedPresenter presenter;
  w.window.SelectGridRow(0);
  const AfterOk after = TypeAndOk(w, "WaitFor", "30, 20");
  EXPECT_TRUE(after.open);
  EXPECT_EQ(after.selected, "20");
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(presenter.shown[0].prompt, "Job Line can only wait for lower job line numbers !");
  EXPECT_EQ(w.Cell(kColWait, 0), "30");
}

TEST(JobLineListsWindow, ACommandThatChangedNothingLeavesTheJobSaved) {
  struct Case {
    const char* what;
    const char* command;
    std::optional<MsgAnswer> answer;  // the Delete question's
    std::function<void(JobLineDialog&)> in_dialog;
    bool saved;
  } cases[] = {
      {"Add, Cancel", "AddBline", std::nullopt, [](JobLineDialog&) { Press("CancelButton"); },
       true},
      {"Add, the close box", "AddBline", std::nullopt, [](JobLineDialog& d) { d.close(); }, true},
      {"Change, Cancel after typing", "ChangeBline", std::nullopt,
       [](JobLineDialog&) {
         TypeInto("Description", "typed, then cancelled");
         Press("CancelButton");
       },
       true},
      {"Change, OK without a change", "ChangeBline", std::nullopt,
       [](JobLineDialog&) { Press("OKButton"); }, true},
      {"Delete, Cancel", "DeleteBline", MsgAnswer::Cancel, nullptr, true},
      {"Change, OK with a change", "ChangeBline", std::nullopt,
       [](JobLineDialog&) {
         TypeInto("Description", "changed");
         Press("OKButton");
       },
       false},
      {"Delete, OK", "DeleteBline", MsgAnswer::Ok, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineWindow w({"10", "20"});
    const std::string job = w.dir / "job.xml";
    {
      ScriptedPresenter presenter;
      presenter.files.push_back(job);
      w.Trigger("SaveBatch");
    }
    ASSERT_TRUE(w.doc().JobSaved);
    const QString saved_caption = test::ShownCaption(w.window);
    EXPECT_EQ(saved_caption.toStdString(), "Tolvaran (" + job + ")");
    w.window.SelectGridRow(1);
    ScriptedPresenter presenter;
    if (c.answer) presenter.answers.push_back(*c.answer);
    std::optional<test::WhenDialogShows> steps;
    if (c.in_dialog) steps.emplace(c.in_dialog);
    w.Trigger(c.command);
    if (steps) {
      EXPECT_TRUE(steps->Ran());
    }
    EXPECT_EQ(w.doc().JobSaved, c.saved);
    EXPECT_EQ(w.window.isWindowModified(), !c.saved);
    EXPECT_EQ(test::ShownCaption(w.window).toStdString(),
              "Tolvaran (" + job + ")" + (c.saved ? "" : "*"));
    EXPECT_EQ(w.window.UndoStack().isClean(), c.saved);
    if (!c.saved) {
      // Undo goes back to the state the file holds: saved again, no marker.
      w.Trigger("Undo");
      EXPECT_TRUE(w.doc().JobSaved);
      EXPECT_EQ(test::ShownCaption(w.window), saved_caption);
    }
  }
}

}  // namespace
}  // namespace zeljob
