/*
 * Runs the commands that add, edit, change and delete job lines against a fake window and a fake
 * dialog. A command puts a row into the dialog, ShowModal overlays the scripted edits, and on a
 * confirmed dialog the fields end up in the window's table. The tests then compare the table, the
 * selected rows and the order of the puts. JobSaved starts as true, so finding it false shows that
 * the command counted as a change.
 */
#include "editor/job_line_commands.h"

#include <gtest/gtest.h>

#include <map>

#include "editor/dialog_test_support.h"
#include "editor/fake_job_line_window.h"
#include "support/scripted_presenter.h"

namespace zeljob {
namespace {

using test::FakeWindow;

// The dialog: records what was put in, in order, and answers with scripted edits.
class FakeDialog : public JobLineDialogPort {
 public:
  std::vector<std::string> puts;  // "column=value" in the order put
  // Holds the latest text for each column and is not cleared between commands, so a dialog used
  // twice keeps what was not put in again.
  std::map<int, std::string> fields;
  bool confirm = true;
  std::map<int, std::string> edits;  // applied when shown
  int shown = 0;

  void PutText(int column, const std::string& text) override {
    puts.push_back(std::to_string(column) + "=" + text);
    fields[column] = text;
  }
  // Recorded as "2#" to tell a type chosen by index from a text. A negative index means no type
  // and leaves the field empty; 4 becomes "type4".
  void PutTypeIndex(std::int16_t index) override {
    puts.push_back("2#" + std::to_string(index));
    fields[kColType] = index < 0 ? "" : "type" + std::to_string(index);
  }
  void PutFlag(int column, bool ticked) override {
    puts.push_back(std::to_string(column) + (ticked ? "=true" : "=false"));
    fields[column] = ticked ? "true" : "false";
  }
  void set_options_value(const std::string& options) override {
    puts.push_back("3=" + options);
    fields[kColOptions] = options;
  }
  std::string LineNumberText() const override { return Value(kColNumber); }
  // The edits go in even when confirm is false, so a cancel test has typed values that must not
  // reach the table.
  bool ShowModal() override {
    ++shown;
    for (const auto& [c, v] : edits) fields[c] = v;
    return confirm;
  }
  // Uses find because operator[] would insert and cannot be used in a const method; a column
  // without a value reads as empty.
  std::string Value(int column) const override {
    auto it = fields.find(column);
    return it == fields.end() ? std::string() : it->second;
  }
};

void FillRows(FakeWindow& w, std::initializer_list<const char*> numbers) {
  w.doc.Table = test::TableOf(numbers);
  w.doc.JobSaved = true;
}

TEST(AddJobLine, SortsAndSelectsTheNewLine) {
  FakeWindow w;
  FillRows(w, {"10", "30"});
  FakeDialog d;
  d.edits = {{kColNumber, "20"}, {kColDescription, "new"}};
  AddJobLine(w, d);
  EXPECT_EQ(w.Numbers(), (std::vector<std::string>{"10", "20", "30"}));
  EXPECT_EQ(w.doc.Table.At(kColDescription, 1).Text(), "new");
  // The new line ends up at index 1, between 10 and 30, and the selection must follow it there
  // rather than stay at the end of the table.
  EXPECT_EQ(w.selected, std::vector<std::int32_t>{1});
  EXPECT_FALSE(w.doc.JobSaved);
  // The dialog was reset for a new line, top to bottom: no type (before the options it would
  // empty), active ticked, stop on error not.
  EXPECT_EQ(d.puts, (std::vector<std::string>{"0=", "1=", "2#-1", "3=", "4=", "5=false", "6=true",
                                              "10=", "11=", "12=", "13=", "7=", "8=", "9=", "14=",
                                              "16=", "17=", "19=", "15="}));
}

TEST(AddJobLine, CancelledOrRefusedHeader) {
  FakeWindow w;
  FillRows(w, {"10"});
  FakeDialog d;
  d.confirm = false;
  AddJobLine(w, d);
  EXPECT_EQ(w.Numbers(), std::vector<std::string>{"10"});
  EXPECT_FALSE(w.doc.JobSaved);  // a cancelled add still counts as a change
  EXPECT_TRUE(w.selected.empty());

  FakeWindow refused;
  FillRows(refused, {"10"});
  refused.header_ok = false;
  FakeDialog d2;
  AddJobLine(refused, d2);
  // A refused header stops the command before the dialog opens, and unlike a cancel it leaves the
  // job counted as saved.
  EXPECT_EQ(d2.shown, 0);
  EXPECT_TRUE(refused.doc.JobSaved);
}

TEST(EditJobLineRow, PutsTheRowInOrderWithNullCellsAsEmptyTexts) {
  FakeWindow w;
  FillRows(w, {"20"});
  JobLineTable::Row& row = w.doc.Table.RowAt(0);
  row[kColDescription] = Cell::Null();
  row[kColType] = Cell("Stage Loader");
  row[kColOptions] = Cell("-full");
  // The flag is compared by case, so this cell arrives in the dialog as not ticked.
  row[kColStopOnError] = Cell("True");  // not exactly "true"
  row[kColActive] = Cell("true");
  row[kColWait] = Cell("10");
  FakeDialog d;
  d.confirm = false;
  // The result is false because of the cancel, but the puts were made before the dialog was shown
  // and can still be compared.
  EXPECT_FALSE(EditJobLineRow(JobLineTable::MakeBookmark(0), w, d));
  // Column 7 is empty, so the user-file fields are not put in.
  EXPECT_EQ(d.puts, (std::vector<std::string>{
                        "0=20", "1=", "2#4", "3=-full", "4=10", "5=false", "6=true",
                        "10=", "11=", "12=", "13=", "14=", "16=", "17=", "19=", "15="}));
  // The reference still points at the row, since a cancelled edit adds and removes none. With a
  // program in column 7, columns 7 to 9 are put in as well, after 13 and before 14.
  row[kColOwnProgram] = Cell("/bin/x.sh");
  d.puts.clear();
  EditJobLineRow(JobLineTable::MakeBookmark(0), w, d);
  // Compares the last eight puts, so at least eight must have been made.
  EXPECT_EQ(
      std::vector<std::string>(d.puts.end() - 8, d.puts.end()),
      (std::vector<std::string>{"7=/bin/x.sh", "8=", "9=", "14=", "16=", "17=", "19=", "15="}));
}

TEST(ChangeJobLine, NumberChangeSortsAndKeepsOtherListsAsTheyAre) {
  FakeWindow w;
  FillRows(w, {"10", "20", "30"});
  w.doc.Table.At(kColWait, 2) = Cell("20");
  w.current = JobLineTable::MakeBookmark(1);
  FakeDialog d;
  d.edits = {{kColNumber, "40"}};
  ChangeJobLine(w, d);
  EXPECT_EQ(w.Numbers(), (std::vector<std::string>{"10", "30", "40"}));
  EXPECT_EQ(w.doc.Table.At(kColWait, 1).Text(), "20");
  EXPECT_EQ(w.selected, std::vector<std::int32_t>{2});
  EXPECT_FALSE(w.doc.JobSaved);
}

TEST(ChangeJobLine, SameNumberDoesNotSortAndCancelKeepsTheRow) {
  FakeWindow w;
  // A sort would turn this into 10, 30, so the order also shows that none took place.
  FillRows(w, {"30", "10"});  // loaded out of order
  w.current = JobLineTable::MakeBookmark(0);
  FakeDialog d;
  d.edits = {{kColDescription, "changed"}};
  ChangeJobLine(w, d);
  EXPECT_EQ(w.sorts, 0);
  EXPECT_EQ(w.Numbers(), (std::vector<std::string>{"30", "10"}));
  EXPECT_EQ(w.doc.Table.At(kColDescription, 0).Text(), "changed");

  // Cancelled after typing the number of another line (or of none): the edited line stays
  // selected.
  for (const char* typed : {"30", "5"}) {
    d.edits = {{kColNumber, typed}};
    d.confirm = false;
    w.doc.JobSaved = true;
    w.current = JobLineTable::MakeBookmark(1);
    // The window is reused, so the selections of the earlier runs have to go first.
    w.selected.clear();
    ChangeJobLine(w, d);
    EXPECT_EQ(w.Numbers(), (std::vector<std::string>{"30", "10"}));
    EXPECT_FALSE(w.doc.JobSaved);
    EXPECT_EQ(w.selected, std::vector<std::int32_t>{1}) << typed;
  }
}

TEST(ChangeJobLine, CurrentRowRules) {
  struct Case {
    Bookmark current;
    int position;
    int shown;           // dialogs opened
    std::string edited;  // number of the row that was put in
  } cases[] = {
      {JobLineTable::MakeBookmark(1), 0, 1, "20"},
      {JobLineTable::MakeBookmark(0), 0, 1, "10"},
      {JobLineTable::MakeBookmark(0), 2, 1, "30"},  // row 0 far down the grid: the last row
      {JobLineTable::MakeBookmark(3), 0, 0, ""},    // behind the rows in use
      {std::nullopt, 0, 0, ""},
  };
  for (const Case& c : cases) {
    FakeWindow w;
    FillRows(w, {"10", "20", "30"});
    w.current = c.current;
    w.position = c.position;
    FakeDialog d;
    d.confirm = false;
    ChangeJobLine(w, d);
    EXPECT_EQ(d.shown, c.shown) << c.current.value_or("null");
    // Reading through operator[] adds an empty text when no dialog was filled, which matches the
    // empty number of those rows.
    EXPECT_EQ(d.fields[kColNumber], c.edited) << c.current.value_or("null");
  }
}

TEST(DeleteJobLine, QuestionAndSelection) {
  struct Case {
    std::vector<const char*> rows;
    std::int32_t current;
    MsgAnswer answer;
    std::vector<std::string> left;
    std::vector<std::int32_t> selected;
    // Counts grid reloads: one is expected when the last remaining line is deleted, none
    // otherwise.
    int reads;
  } cases[] = {
      {{"10", "20", "30"}, 2, MsgAnswer::Ok, {"10", "20"}, {1}, 0},  // the new last row
      {{"10", "20", "30"}, 0, MsgAnswer::Ok, {"20", "30"}, {0}, 0},  // the row that moved up
      {{"10"}, 0, MsgAnswer::Ok, {}, {}, 1},                         // the grid is emptied
      {{"10", "20"}, 0, MsgAnswer::Cancel, {"10", "20"}, {}, 0},
  };
  for (const Case& c : cases) {
    FakeWindow w;
    w.doc.Table = JobLineTable();
    // AppendRow runs first and gives the index of the new row, whose number cell is then filled.
    for (const char* n : c.rows) w.doc.Table.At(kColNumber, w.doc.Table.AppendRow()) = Cell(n);
    w.doc.JobSaved = true;
    w.current = JobLineTable::MakeBookmark(c.current);
    testing::ScriptedPresenter presenter;
    presenter.answers.push_back(c.answer);
    DeleteJobLine(w);
    EXPECT_EQ(w.Numbers(), c.left);
    EXPECT_EQ(w.selected, c.selected);
    EXPECT_EQ(w.reads, c.reads);
    // Holds for the Cancel row as well: asking already counts as a change.
    EXPECT_FALSE(w.doc.JobSaved);
    ASSERT_EQ(presenter.shown.size(), 1u);
    const Message& m = presenter.shown[0];
    EXPECT_EQ(m.prompt, "Delete Job Line ?");
    EXPECT_EQ(m.title, "Delete");
    EXPECT_EQ(m.buttons, MsgButtons::OkCancel);
    EXPECT_EQ(m.icon, MsgIcon::None);
    EXPECT_EQ(m.default_answer, MsgAnswer::Cancel);
  }
}

TEST(DeleteJobLine, EmptyJobAsksNothingButCountsAsAChange) {
  FakeWindow w;
  // The table is left empty, so the flag has to be set by hand here.
  w.doc.JobSaved = true;
  testing::ScriptedPresenter presenter;
  DeleteJobLine(w);
  EXPECT_TRUE(presenter.shown.empty());
  EXPECT_FALSE(w.doc.JobSaved);
}

}  // namespace
}  // namespace zeljob
