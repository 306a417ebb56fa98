/*
 * Checks the rules for a job line's lists, number, type, batch file and output files by comparing
 * verdicts with the boxes shown. List rules run against a JobSpec built from a small table of line
 * numbers: first the verdict with its first message, then every bad item with its place, then the
 * single box that sums them up on OK. The name of a list check, such as kCheckWait, selects the
 * rule and is also the title of its box. A presenter has to be alive before any call that may show
 * something, and Texts gives its boxes back as "title: prompt" in the order shown.
 */
#include "editor/job_line_checks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "editor/dialog_test_support.h"
#include "model/typed_job.h"
#include "support/scripted_presenter.h"
#include "support/test_files.h"

namespace zeljob {
namespace {

using test::TableOf;
using test::Texts;
using Messages = std::vector<std::string>;

TEST(CheckStringWithLines, OrderingExistenceAndForm) {
  const JobLineTable table = TableOf({"20", "30", "40", "50"});
  const JobSpec lines = BuildJobSpec(table, table.JobLineCount());
  struct Case {
    const char* current;
    const char* list;
    const char* check;
    bool ok;
    const char* message;  // "" for none
  } cases[] = {
      {"40", "", kCheckWait, true, ""},
      {"40", " , ,", kCheckWait, true, ""},
      {"40", "20,, 30", kCheckWait, true, ""},
      {"40", "20 30", kCheckWait, false, "Job Line Numbers must be separated with commas !"},
      {"40", "40", kCheckWait, false, "Job Line cannot wait for itself !"},
      {"45", "45", kCheckWait, false, "Job Line cannot wait for itself !"},  // no line 45
      {"40", "25", kCheckWait, false, "Job Line 25 does not exist !"},
      {"10", "25", kCheckWait, false, "Job Line 25 does not exist !"},  // existence first
      {"40", "50", kCheckWait, false, "Job Line can only wait for lower job line numbers !"},
      {"40", "50", kCheckSkipOnError, true, ""},
      {"40", "30", kCheckSkipOnError, false,
       "Only job lines with a higher number can be skipped !"},
      {"40", "40", kCheckSkipOnSuccess, false,
       "Only job lines with a higher number can be skipped !"},
      {"40", "30,40", kCheckRepeatOnError, true, ""},
      {"40", "50", kCheckRepeatOnSuccess, false,
       "Only this job line or job lines with a lower number can be repeated !"},
      {"40", "50", "Any other check", true, ""},
      {"40", "99", "Any other check", false, "Job Line 99 does not exist !"},
      {"40", "020", kCheckWait, true, ""},  // the item's value counts
      {"40", "007", kCheckWait, false, "Job Line 7 does not exist !"},
      // Items that are no whole 32-bit number name no job line, written as typed.
      {"40", "99999999999", kCheckWait, false, "Job Line 99999999999 does not exist !"},
      {"40", "2147483648", kCheckWait, false, "Job Line 2147483648 does not exist !"},
      {"40", "2x", kCheckWait, false, "Job Line 2x does not exist !"},
      {"40", "-20", kCheckWait, false, "Job Line -20 does not exist !"},
      // Only the first bad item is reported.
      {"40", "20,25,26", kCheckWait, false, "Job Line 25 does not exist !"},
      // No rule while the job line has no number.
      {"", "25", kCheckWait, true, ""},
      {"  ", "20 30", kCheckWait, true, ""},
  };
  for (const Case& c : cases) {
    testing::ScriptedPresenter presenter;
    EXPECT_EQ(CheckStringWithLines(c.current, c.list, c.check, lines), c.ok)
        << c.current << " / " << c.list << " / " << c.check;
    // The first character decides: an empty message expects no box at all, any other expects
    // exactly one. The pointer therefore must not be null.
    const Messages expected =
        *c.message ? Messages{std::string(c.check) + ": " + c.message} : Messages{};
    EXPECT_EQ(Texts(presenter.shown), expected) << c.list;
    for (const Message& m : presenter.shown) {
      EXPECT_EQ(m.buttons, MsgButtons::Ok);
      EXPECT_EQ(m.icon, MsgIcon::Exclamation);
    }
  }
}

// Every item a list check does not take, where it stands in the text and why, and which of them
// a line loaded so may keep.
TEST(BadListItems, EveryItemWithItsPlaceAndReason) {
  // Unlike the single check above, this one tells apart a number out of range, a text that is no
  // number and a number without a line.
  const JobLineTable table = TableOf({"10", "20", "30", "40", "50"});
  const JobSpec lines = BuildJobSpec(table, table.JobLineCount());
  // The item is compared with the text cut out at the reported place, so a wrong offset or length
  // fails the row even when the reason is right.
  struct Bad {
    std::string item;  // the text at the item's place
    std::string reason;
    bool tolerated;
  };
  struct Case {
    const char* current;
    const char* list;
    const char* check;
    LoadedList loaded;
    std::vector<Bad> bad;
  } cases[] = {
      {"30", "10, 20", kCheckWait, {}, {}},
      {"30",
       " 10, 5 ,abc,40000, 99999999999,0",
       kCheckWait,
       {},
       {{"5", "5: no job line has this number", false},
        {"abc", "abc: not a job line number", false},
        {"40000", "40000: job line numbers go from 1 to 32767", false},
        {"99999999999", "99999999999: job line numbers go from 1 to 32767", false},
        {"0", "0: job line numbers go from 1 to 32767", false}}},
      {"30",
       "10 20,30",
       kCheckWait,
       {},
       {{"10 20", "10 20: numbers must be separated with commas", false},
        {"30", "30: the line itself", false}}},
      {"30", "40", kCheckSkipOnError, {}, {}},
      {"30", "20", kCheckSkipOnSuccess, {}, {{"20", "20: not higher than 30", false}}},
      {"30", "40", kCheckRepeatOnError, {}, {{"40", "40: higher than 30", false}}},
      // Loaded so: a wait on a higher number is legal in a run; a new one is not taken.
      {"30",
       "40, 50",
       kCheckWait,
       {"40", 30},
       {{"40", "40: not lower than 30", true}, {"50", "50: not lower than 30", false}}},
      // The line renumbered below a wait it had: that break is the user's own.
      {"15", "20", kCheckWait, {"20", 30}, {{"20", "20: not lower than 15", false}}},
      {"30", "40", kCheckWait, {"040", 30}, {{"40", "40: not lower than 30", true}}},
      // Only the ordering rule is tolerated: a line gone since is refused.
      {"30", "60", kCheckWait, {"60", 30}, {{"60", "60: no job line has this number", false}}},
      {"30", "20", kCheckSkipOnError, {"20", 30}, {{"20", "20: not higher than 30", true}}},
      // No rule while the line has no number.
      {"", "abc", kCheckWait, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.current) + " / " + c.list);
    // Offsets count into exactly this text, so it is kept as a string to cut from.
    const std::string list = c.list;
    const std::vector<BadListItem> bad = BadListItems(c.current, list, c.check, lines, c.loaded);
    // The loop indexes both lists with one counter, so their sizes have to match before it starts.
    ASSERT_EQ(bad.size(), c.bad.size());
    for (std::size_t i = 0; i < bad.size(); ++i) {
      // The place leaves out the blanks around an item: in " 10, 5 ,abc" the 5 is at offset 5 with
      // length 1. Blanks inside stay, so "10 20" is one item.
      EXPECT_EQ(list.substr(bad[i].offset, bad[i].length), c.bad[i].item);
      EXPECT_EQ(bad[i].reason, c.bad[i].reason);
      EXPECT_EQ(bad[i].tolerated, c.bad[i].tolerated) << c.bad[i].item;
    }
  }
}

TEST(CheckListOnOk, OneBoxRefusesNamingEveryItemElseOneWarning) {
  const JobLineTable table = TableOf({"10", "20", "30", "40"});
  const JobSpec lines = BuildJobSpec(table, table.JobLineCount());
  {
    testing::ScriptedPresenter presenter;
    // 40 comes first in the list but was loaded that way, so it is passed over and the first
    // refused item is returned, for the caller to find in the text.
    const std::optional<BadListItem> refused =
        CheckListOnOk("30", "40, 5, x", kCheckWait, lines, {"40", 30});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->offset, 4u);  // "5"
    ASSERT_EQ(presenter.shown.size(), 1u);
    // The prompt is about the first refused item, in the words of the single check; the detail
    // names all refused ones and leaves out the tolerated 40.
    EXPECT_EQ(Texts(presenter.shown), Messages{"Wait for JobLine(s): Job Line 5 does not exist !"});
    EXPECT_EQ(presenter.shown[0].detail,
              "5: no job line has this number\nx: not a job line number");
  }
  {
    testing::ScriptedPresenter presenter;
    // An empty result means the list is accepted, even though a warning box was shown.
    EXPECT_FALSE(CheckListOnOk("30", "40", kCheckWait, lines, {"40", 30}));
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].prompt, "Job Line can only wait for lower job line numbers !");
    EXPECT_EQ(presenter.shown[0].buttons, MsgButtons::Ok);
    // The detail is searched for two fragments, so the wording around them can change without
    // breaking this test.
    EXPECT_NE(presenter.shown[0].detail.find("Kept as loaded"), std::string::npos);
    EXPECT_NE(presenter.shown[0].detail.find("40: not lower than 30"), std::string::npos);
  }
  testing::ScriptedPresenter presenter;
  // The 40 that was loaded is no longer in the list, so there is nothing to warn about.
  EXPECT_FALSE(CheckListOnOk("30", "10, 20", kCheckWait, lines, {"40", 30}));
  EXPECT_TRUE(presenter.shown.empty());
}

TEST(CheckStringWithLines, NewLineAgainstChangedLine) {
  // The table holds the lines before the change; a new line 40 is not in it yet.
  const JobLineTable without_40 = TableOf({"30"});
  const JobLineTable with_40 = TableOf({"30", "40"});
  testing::ScriptedPresenter presenter;
  // A repeat may name the line itself, so existence alone decides: 40 is refused against the table
  // without it and accepted against the one that has it.
  EXPECT_FALSE(CheckStringWithLines("40", "40", kCheckRepeatOnError,
                                    BuildJobSpec(without_40, without_40.JobLineCount())));
  EXPECT_TRUE(CheckStringWithLines("40", "40", kCheckRepeatOnError,
                                   BuildJobSpec(with_40, with_40.JobLineCount())));
  // One presenter serves both calls, so a single text also shows that the accepted call was
  // silent.
  EXPECT_EQ(Texts(presenter.shown),
            Messages{"Repeat JobLine(s) on error: Job Line 40 does not exist !"});
}

TEST(ListItemOkay, TrimsTheItemInPlace) {
  const JobLineTable table = TableOf({"20"});
  std::string item = "  20  ";
  EXPECT_TRUE(ListItemOkay("40", item, kCheckWait, BuildJobSpec(table, table.JobLineCount())));
  EXPECT_EQ(item, "20");
}

TEST(CheckLineNumber, MessagesAndResets) {
  const JobLineTable table = TableOf({"30", "42"});
  const JobSpec lines = BuildJobSpec(table, table.JobLineCount());
  struct Case {
    const char* text;
    // -1 marks a new line. A changed line brings its own number, which is then not a duplicate: 42
    // may stay 42, but not become 30.
    std::int32_t old_nr;
    const char* old_text;
    bool ok;
    // A refused number is replaced by old_text, while a blank field is left as it was: "   "
    // stays. An accepted text is not tidied either, so " 50 " keeps its blanks.
    const char* after;  // the field's text afterwards
    const char* message;
  } cases[] = {
      {"", -1, "", false, "", "Please fill Job Line"},
      {"   ", 42, "42", false, "   ", "Please fill Job Line"},
      {"50", -1, "", true, "50", ""},
      {" 50 ", -1, "", true, " 50 ", ""},
      {"042", 42, "42", true, "042", ""},  // a changed line keeps its own number
      {"42", -1, "", false, "", "This Job Line number already exists"},
      {"30", 42, "42", false, "42", "This Job Line number already exists"},
      {"0", 42, "42", false, "42", "Only numeric Job Line numbers between 1 and 32767 allowed "},
      {"32768", -1, "", false, "", "Only numeric Job Line numbers between 1 and 32767 allowed "},
      {"32767", -1, "", true, "32767", ""},
      // 40000 once made the whole job fatal when it ran: the run's numbers are 16-bit.
      {"40000", -1, "", false, "", "Only numeric Job Line numbers between 1 and 32767 allowed "},
      {"99999999999999999999999", -1, "", false, "",
       "Only numeric Job Line numbers between 1 and 32767 allowed "},
      // Pasted text that is not plain digits is no number.
      {"1e3", -1, "", false, "", "Only numeric Job Line numbers between 1 and 32767 allowed "},
      {"+5", -1, "", false, "", "Only numeric Job Line numbers between 1 and 32767 allowed "},
      {"12.5", -1, "", false, "", "Only numeric Job Line numbers between 1 and 32767 allowed "},
      {"1 2", -1, "", false, "", "Only numeric Job Line numbers between 1 and 32767 allowed "},
  };
  for (const Case& c : cases) {
    testing::ScriptedPresenter presenter;
    // The call writes into this field, so each row gets its own.
    LineNumberField field{c.text, c.old_nr, c.old_text};
    EXPECT_EQ(CheckLineNumber(field, lines), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(field.text, c.after) << '"' << c.text << '"';
    EXPECT_EQ(Texts(presenter.shown),
              *c.message ? Messages{std::string("Job Line: ") + c.message} : Messages{})
        << '"' << c.text << '"';
  }
}

TEST(CheckLineType, EmptyTypeIsRefused) {
  testing::ScriptedPresenter presenter;
  EXPECT_TRUE(CheckLineType("Stage Loader"));
  EXPECT_FALSE(CheckLineType(""));
  // The accepted type came first and added no text, so the one entry belongs to the empty type.
  EXPECT_EQ(Texts(presenter.shown), Messages{"Job Line Type: Please fill Job Line type"});
}

TEST(CheckOwnProgram, UserBatchfileNeedsAnExistingFile) {
  test::TempDir dir;
  test::WriteFile(dir / "run.sh", "#!/bin/sh\n", true);
  // The type decides whether the file matters: "Stage Loader" passes with none. For "User
  // Batchfile", blanks count as nothing specified rather than as a missing file.
  struct Case {
    std::string type;
    std::string file;
    bool ok;
    std::string message;
  } cases[] = {
      {"Stage Loader", "", true, ""},
      {"User Batchfile", dir / "run.sh", true, ""},
      {"User Batchfile", "  ", false, "Please specify user defined batch file"},
      {"User Batchfile", dir / "missing.sh", false,
       "File " + (dir / "missing.sh") + " does not exist"},
      {"User Batchfile", dir.path().string(), false,
       "File " + dir.path().string() + " does not exist"},  // a folder is no file
  };
  for (const Case& c : cases) {
    testing::ScriptedPresenter presenter;
    EXPECT_EQ(CheckOwnProgram(c.type, c.file), c.ok) << c.file;
    EXPECT_EQ(Texts(presenter.shown),
              c.message.empty() ? Messages{} : Messages{"User Defined Batch File: " + c.message});
  }
}

TEST(CheckWritableFile, ProbesWithoutLeavingOrTouchingFiles) {
  test::TempDir dir;
  test::WriteFile(dir / "existing.txt", "keep me");
  const std::string fresh = dir / "fresh.txt";
  // Its parent folder does not exist, so the probe cannot create the file.
  const std::string nowhere = dir / "no such folder/status.txt";
  testing::ScriptedPresenter presenter;
  EXPECT_TRUE(CheckWritableFile(dir / "existing.txt", "Status file"));
  EXPECT_EQ(test::ReadFile(dir / "existing.txt"), "keep me");
  EXPECT_TRUE(CheckWritableFile("  " + fresh + "  ", "Log file"));
  EXPECT_FALSE(test::FileExists(fresh));  // the probe left nothing behind
  // The leading blank is there to show that the message quotes the path as typed.
  EXPECT_FALSE(CheckWritableFile(" " + nowhere, "Status file"));
  EXPECT_FALSE(CheckWritableFile(dir.path().string(), "Log file"));  // a folder
  // Two boxes for four calls, in call order: the accepted paths were silent. The outer parentheses
  // keep the macro from splitting its arguments at the commas inside the braces.
  EXPECT_EQ(Texts(presenter.shown),
            (Messages{"Status file: Unable to write to file ' " + nowhere + "'",
                      "Log file: Unable to write to file '" + dir.path().string() + "'"}));
}

TEST(FileExists, FilesOnlyRelativeToTheCurrentFolder) {
  test::TempDir dir;
  test::WriteFile(dir / "a.sh", "");
  // The current folder belongs to the whole process, so it is saved here and put back at the end;
  // otherwise later tests would resolve relative paths in a folder that is gone.
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  EXPECT_TRUE(FileExists("a.sh"));
  EXPECT_FALSE(FileExists("b.sh"));
  EXPECT_FALSE(FileExists("."));
  EXPECT_FALSE(FileExists(""));
  // The checks above are EXPECTs, which carry on after a failure. An ASSERT would return early and
  // skip this line.
  std::filesystem::current_path(old);
}

}  // namespace
}  // namespace zeljob
