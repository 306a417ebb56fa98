/*
 * Checks the table that describes the fields of a job line, and the work done from it: what
 * leaving a field does to its text and focus, which checks OK makes and in what order, and how the
 * file pickers choose their start folder and file name. The check tests build a JobSpec from a
 * small table of lines and hand it over in a FieldCheckContext with the number and type being
 * edited. A ScriptedPresenter in scope supplies the scripted file choices and records each message
 * and file request, which the tests then compare. The pool test also points ZELJOB_REGISTRY at its
 * own file until its end.
 */
#include "editor/job_line_fields.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "editor/dialog_test_support.h"
#include "editor/job_line_dialog_memory.h"
#include "engine/job_check.h"
#include "model/typed_job.h"
#include "support/scripted_presenter.h"
#include "support/test_files.h"

namespace zeljob {
namespace {

using test::TableOf;
using test::Texts;
using Messages = std::vector<std::string>;

// A dialog that gains a column without a field would drop that column's cell on every OK.
TEST(JobLineFields, EveryColumnHasOneFieldWithAName) {
  // Both sets catch duplicates: insert() returns false in its second member when the value is
  // already there, so two fields sharing a column or an object name fail here.
  std::set<int> columns;
  std::set<std::string> names;
  for (const JobLineField& f : JobLineFields()) {
    EXPECT_TRUE(columns.insert(f.column).second) << f.object_name;
    EXPECT_TRUE(names.insert(f.object_name).second) << f.object_name;
    // Compares addresses, not contents: the lookup has to return the entry of the table itself, so
    // a second entry for the same column would fail as well.
    EXPECT_EQ(FieldOfColumn(f.column), &f);
    // Holds in both directions: a File field without a picker fails, and so does a picker on a
    // field of another kind.
    EXPECT_EQ(f.kind == FieldKind::File, f.picker != nullptr) << f.object_name;
  }
  for (int column = 0; column < JobLineTable::TableColumnCount; ++column) {
    // The retry backoff is the job file's alone.
    if (column == kColRetryBackoff) continue;
    EXPECT_NE(FieldOfColumn(column), nullptr) << column;
  }
  // TableColumnCount is one past the last column, so the lookup has to answer null for it instead
  // of some neighbouring field.
  EXPECT_EQ(FieldOfColumn(JobLineTable::TableColumnCount), nullptr);
}

TEST(JobLineFields, LeavingAFieldDecidesItsTextAndFocus) {
  test::TempDir dir;
  const JobLineTable table = TableOf({"10", "20"});
  const JobSpec lines = BuildJobSpec(table, table.JobLineCount());
  struct Case {
    int column;
    std::string text;
    std::string batch_line;  // the number field as it stands
    std::string old_text;    // the number field when the dialog was shown
    // No value means the field's text is left alone. That differs from "", which empties the
    // field, as the error file that cannot be written shows.
    std::optional<std::string> new_text;
    bool refocus;
    Messages messages;
  } cases[] = {
      {kColNumber, " 007 ", "", "", "7", false, {}},
      {kColNumber, "  ", "", "", std::nullopt, false, {}},  // OK reports it
      {kColNumber, "20", "", "30", "30", true, {"Job Line: This Job Line number already exists"}},
      {kColType, "", "", "", std::nullopt, true, {"Job Line Type: Please fill Job Line type"}},
      {kColType, "Stage Loader", "", "", std::nullopt, false, {}},
      // A warning only: the text stays.
      {kColOwnProgram,
       (dir / "missing.sh"),
       "",
       "",
       std::nullopt,
       false,
       {"User Defined Batch File: File " + (dir / "missing.sh") + " does not exist"}},
      {kColIntLogFile, (dir / "log.txt"), "", "", std::nullopt, false, {}},
      {kColIntErrFile,
       (dir / "no/such/err.txt"),
       "",
       "",
       "",
       true,
       {"Status file: Unable to write to file '" + (dir / "no/such/err.txt") + "'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const JobLineField& field = *FieldOfColumn(c.column);
    ASSERT_NE(field.on_leave, nullptr);
    // A new presenter for each case keeps the messages of one case out of the comparison of the
    // next.
    testing::ScriptedPresenter presenter;
    // Only the duplicate number case has an old text, "30", and so passes 30 as the number beside
    // it; the other cases pass -1.
    const FieldCheckContext context{lines,      c.batch_line, c.old_text.empty() ? -1 : 30,
                                    c.old_text, "entry",      ""};
    const LeaveOutcome outcome = field.on_leave(field, c.text, context);
    EXPECT_EQ(outcome.text, c.new_text);
    EXPECT_EQ(outcome.refocus, c.refocus);
    EXPECT_EQ(Texts(presenter.shown), c.messages);
  }
}

TEST(JobLineFields, OkChecksTheNumberFirstThenEveryField) {
  const JobLineTable table = TableOf({"10", "20"});
  const JobSpec lines = BuildJobSpec(table, table.JobLineCount());
  const FieldCheckContext context{lines, "", -1, "", "", "User Batchfile"};
  {
    testing::ScriptedPresenter presenter;
    JobLineValues values;
    values[kColNumber] = "40000";
    values[kColWait] = "25";
    EXPECT_FALSE(CheckJobLineOnOk(values, context));
    EXPECT_EQ(values[kColNumber], "");  // back to the old text, and nothing else checked
    ASSERT_EQ(presenter.shown.size(), 1u);
  }
  testing::ScriptedPresenter presenter;
  JobLineValues values;
  // 30 is a free number, so the remaining fields are all looked at and one OK gives three
  // messages: 25 is neither 10 nor 20, 10 is not above 30, and the context's type "User Batchfile"
  // has no program filled in. The messages are compared in order.
  values[kColNumber] = "30";
  values[kColWait] = "25";
  values[kColSkipOnSuccess] = "10";
  EXPECT_FALSE(CheckJobLineOnOk(values, context));
  EXPECT_EQ(Texts(presenter.shown),
            (Messages{"Wait for JobLine(s): Job Line 25 does not exist !",
                      "Skip JobLine(s) on success: Only job lines with a higher number can be "
                      "skipped !",
                      "User Defined Batch File: Please specify user defined batch file"}));
}

// OK takes a pool the registry gives slots, in any letter case, and refuses any other with the
// finding `--check` makes of a line naming it.
TEST(JobLineFields, OkRefusesAPoolTheRegistryGivesNoSlots) {
  test::TempDir dir;
  test::WriteFile(dir / "registry.reg", test::RegistryText("/tools/") +
                                            "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Pools]\n"
                                            "\"ERP\"=\"2\"\n\"Broken\"=\"two\"\n");
  ::setenv("ZELJOB_REGISTRY", (dir / "registry.reg").c_str(), 1);
  const JobLineTable table = TableOf({"10"});
  const JobSpec lines = BuildJobSpec(table, table.JobLineCount());
  const FieldCheckContext context{lines, "20", -1, "", "", "Stage Loader"};
  const std::string key = "(HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Pools)";
  struct Case {
    std::string pool;
    std::string message;  // none: taken
  } cases[] = {
      {"", ""},
      {"ERP", ""},
      {" erp ", ""},
      {"DWH", "The pool DWH is not named in the registry " + key + ": the line fails to start"},
      {"Broken", "The pool Broken has \"two\" slots in the registry " + key +
                     ", not a whole number from 1 to 1000: the line fails to start"},
      {"../x",
       "The pool name \"../x\" may hold only letters, digits, \"_\", \"-\" and \".\" (at most "
       "64, not starting with \".\"): the line fails to start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pool);
    testing::ScriptedPresenter presenter;
    JobLineValues values;
    values[kColNumber] = "20";
    values[kColPool] = c.pool;
    // Made anew for each case, because an accepted line has to leave the column at -1; a column
    // kept from an earlier refusal would hide that.
    RefusedField refused;
    EXPECT_EQ(CheckJobLineOnOk(values, context, &refused), c.message.empty());
    EXPECT_EQ(Texts(presenter.shown),
              c.message.empty() ? Messages{} : Messages{"Pool: " + c.message});
    EXPECT_EQ(refused.column, c.message.empty() ? -1 : kColPool);
  }
  // The same words as the check's finding on a line of that pool.
  JobLineTable pooled = TableOf({"10"});
  pooled.At(kColActive, 0) = Cell("true");
  pooled.At(kColPool, 0) = Cell("DWH");
  const JobCheck check =
      CheckJob(BuildJobSpec(pooled, pooled.JobLineCount()), "", CurrentCheckSetting());
  // The finding begins with a small "the" where the dialog's message has "The"; the rest is the
  // same text. Other findings on this bare line are passed over.
  bool found = false;
  for (const CheckFinding& f : check.findings)
    found = found || f.text == "the pool DWH is not named in the registry " + key +
                                   ": the line fails to start";
  // An EXPECT lets the test go on to the unsetenv below. An ASSERT that failed here would return
  // at once and leave the variable set for later tests in the same process.
  EXPECT_TRUE(found);
  ::unsetenv("ZELJOB_REGISTRY");
}

TEST(JobLineFilePickers, StartFolderFileNameAndWhatTheyRemember) {
  test::TempDir dir;
  JobLineDialogMemory memory;
  testing::ScriptedPresenter presenter;
  // Used up in order, one per picker call: a choice, a cancel, a choice, a cancel.
  presenter.files = {dir / "bin/run.sh", std::nullopt, dir / "log.txt", std::nullopt};
  std::string text;
  EXPECT_EQ(PickJobLineFile(kOwnProgramPicker, memory, text, "/logs"), dir / "bin/run.sh");
  text = "";  // the folder of the last choice stays, the file name goes
  EXPECT_EQ(PickJobLineFile(kOwnProgramPicker, memory, text, "/logs"), std::nullopt);
  text = "";
  EXPECT_EQ(PickJobLineFile(kIntLogFilePicker, memory, text, "/logs"), dir / "log.txt");
  text = "  err.txt ";
  EXPECT_EQ(PickJobLineFile(kIntErrFilePicker, memory, text, "/logs"), std::nullopt);
  EXPECT_EQ(text, "err.txt");  // trimmed first, kept when cancelled
  ASSERT_EQ(presenter.requests.size(), 4u);
  EXPECT_EQ(presenter.requests[0].title, "Open Batch File");
  EXPECT_EQ(presenter.requests[0].filter,
            "Batch Program(*.bat)|*.bat|Executables (*.exe;*.com)|*.exe;*.com");
  EXPECT_EQ(presenter.requests[1].initial_path, "");
  // The folder comes from the choice of bin/run.sh in the first call, although the text was
  // emptied in between.
  EXPECT_EQ(presenter.requests[1].initial_folder, dir / "bin");
  EXPECT_EQ(presenter.requests[2].kind, FileDialogKind::Save);
  // This picker has no earlier choice to remember, so it starts in the log folder passed by the
  // caller.
  EXPECT_EQ(presenter.requests[2].initial_folder, "/logs");
  EXPECT_EQ(presenter.requests[3].title, "Save Intermediate Error File");
  EXPECT_EQ(presenter.requests[3].initial_path, "err.txt");
  // A field that already names a file sends that name as the initial path and leaves the folder
  // empty, even though /logs was passed.
  EXPECT_EQ(presenter.requests[3].initial_folder, "");
  EXPECT_EQ(presenter.requests[3].filter, "Text files (*.txt)|*.txt");  // as it last was
}

}  // namespace
}  // namespace zeljob
