// The header field rules with real files: the report name check and its write probe, the
// eight header checks in order, the log folder question.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "editor/folder_picker.h"
#include "editor/header_rules.h"
#include "support/scripted_presenter.h"
#include "support/test_files.h"

namespace zeljob {
namespace {

using testing::ScriptedPresenter;

// Both name and prompt go through Expand, so a failing row can quote the scratch path. A passing
// row has a null prompt, which must not be expanded: a std::string cannot be built from a null
// pointer.
struct NameCase {
  const char* name;  // "$" stands for the scratch folder
  bool passes;
  const char* prompt;  // the message when it fails
};

// Swaps each '$' for the scratch path: with the folder /tmp/t, "$/a.htm" becomes "/tmp/t/a.htm",
// and a text without '$' comes back unchanged.
std::string Expand(const std::string& text, const test::TempDir& dir) {
  std::string out = text;
  // The search restarts at the front after every replacement, so it ends only if the scratch path
  // itself holds no '$'.
  for (std::size_t at; (at = out.find('$')) != std::string::npos;)
    out.replace(at, 1, dir.path().string());
  return out;
}

TEST(CheckReportFileName, NamesExtensionsAndWriteProbe) {
  test::TempDir dir;
  // The file gets its content first and then loses its write permission. Its row must pass because
  // the file exists, and the content is compared at the end to show that the check did not
  // truncate it.
  test::WriteFile(dir / "old.htm", "kept");
  ::chmod((dir / "old.htm").c_str(), 0444);
  // Length counts after trimming: "  .htm  " has 8 characters but 4 without its blanks, and is
  // refused, while the 5 of "a.htm" pass. The extension is compared by case and without its dot,
  // so "reporthtm" passes and "report.HTM" does not. The message quotes the name as typed: the
  // last row keeps its leading blank.
  const NameCase cases[] = {
      {"$/a.htm", true, nullptr},
      {"a.htm", true, nullptr},  // 5 characters, in the current folder
      {".htm", false, "Not correct filename"},
      {"   ", false, "Not correct filename"},
      {"  .htm  ", false, "Not correct filename"},
      {"$/report.HTM", false, "File extension must be 'htm'"},
      {"$/report.html", false, "File extension must be 'htm'"},
      {"$/reporthtm", true, nullptr},
      {"$/old.htm", true, nullptr},  // existing and read-only: no write test
      {"  $/b.htm  ", true, nullptr},
      {"$/missing/r.htm", false, "Unable to write to file '$/missing/r.htm'"},
      {" $/missing/r.htm", false, "Unable to write to file ' $/missing/r.htm'"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The check takes no presenter argument, so this one has to be alive before the call to record
    // the box. A new one for each row starts with an empty list.
    ScriptedPresenter presenter;
    const std::string name = Expand(c.name, dir);
    EXPECT_EQ(CheckReportFileName(name), c.passes);
    if (c.passes) {
      EXPECT_TRUE(presenter.shown.empty());
    } else {
      // ASSERT, not EXPECT, because shown[0] on an empty list would be undefined. A failure here
      // ends the whole test, so the rows after it do not run.
      ASSERT_EQ(presenter.shown.size(), 1u);
      EXPECT_EQ(presenter.shown[0].prompt, Expand(c.prompt, dir));
      EXPECT_EQ(presenter.shown[0].title, "Log File");
      EXPECT_EQ(presenter.shown[0].buttons, MsgButtons::Ok);
      EXPECT_EQ(presenter.shown[0].icon, MsgIcon::Exclamation);
    }
  }
  // The probe leaves nothing behind; the existing file is untouched.
  EXPECT_FALSE(test::FileExists(dir / "a.htm"));
  // The row gave this name with blanks around it; the probe must clean up under the trimmed name
  // too.
  EXPECT_FALSE(test::FileExists(dir / "b.htm"));
  // The bare "a.htm" row is probed in the process's current folder, where removing the scratch
  // folder would not clean up a leftover. The test needs that folder to hold no a.htm beforehand.
  EXPECT_FALSE(test::FileExists("a.htm"));
  EXPECT_EQ(test::ReadFile(dir / "old.htm"), "kept");
}

// A name that exists only as a link to nowhere is no file to accept, and the probe must not
// write through it nor delete what it did not create.
TEST(CheckReportFileName, ProbeNeverDeletesWhatItDidNotCreate) {
  test::TempDir dir;
  const std::string link = dir / "report.htm";
  const std::string target = dir / "target.htm";
  // The target is not created, so the link has a directory entry while following it finds nothing.
  // Opening the link for writing with creation would make the target appear.
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  ScriptedPresenter presenter;
  EXPECT_FALSE(CheckReportFileName(link));
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(presenter.shown[0].prompt, "Unable to write to file '" + link + "'");
  // is_symlink looks at the link itself. An exists() call follows the link and would report false
  // here even with the link still in place.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_FALSE(test::FileExists(target));
}

// The three paths and the prompt may hold '$'. A null prompt marks a row that passes, and its
// title is then not read.
struct HeaderCase {
  const char* description;
  const char* log_file;
  const char* user_file;
  const char* log_dir;
  const char* prompt;  // nullptr: passes
  const char* title;
};

TEST(ValidateJobHeader, TheEightChecksInOrder) {
  test::TempDir dir;
  // Failing rows fix the order as well as the texts. The third breaks every field, yet the
  // description is reported. In the Out/out row neither folder exists, so the comparison, which
  // ignores case and outer blanks, has to come before the write probe. A blank log folder is
  // quoted as typed: one space, three blanks and one space give the five in the prompt.
  const HeaderCase cases[] = {
      {"Nightly", "$/a.htm", "$/u.htm", "$", nullptr, nullptr},
      {"", "$/a.htm", "$/u.htm", "$", "Please enter description", "Job Description"},
      {"   ", "", "", "", "Please enter description", "Job Description"},
      {"N", "", "$/u.htm", "$", "Please enter Log File (Administrators)",
       "Log File (Administrators)"},
      {"N", "$/a.htm", "", "$", "Please enter Log File (End Users)", "Log File (Users)"},
      {"N", "$/Out/Report.htm", "$/out/report.htm ", "$",
       "Log Files for administrators and for end users must be different files", "Log File"},
      {"N", "$/a.htm", "$/u.htm", "", "Please enter Log File Directory", "Log File Directory"},
      // Blanks pass the emptiness checks; the user file is checked before the admin file.
      {"N", "   ", "$/u.HTM", "$", "File extension must be 'htm'", "Log File"},
      {"N", "   ", "$/u.htm", "$", "Not correct filename", "Log File"},
      {"N", "$/a.htm", "$/u.htm", "   ", "Directory     does not exist !", "Log file directory"},
      {"N", "$/a.htm", "$/u.htm", "$/nowhere", "Directory $/nowhere does not exist !",
       "Log file directory"},
      {"N", "$/a.htm", "$/u.htm", " $ ", nullptr, nullptr},
  };
  for (const HeaderCase& c : cases) {
    // The first operand is made a std::string because two plain C strings cannot be joined with +.
    SCOPED_TRACE(std::string(c.description) + "|" + c.log_file + "|" + c.user_file + "|" +
                 c.log_dir);
    JobDocument doc;
    doc.JobDescription = c.description;
    doc.LogFile = Expand(c.log_file, dir);
    doc.UserFile = Expand(c.user_file, dir);
    doc.LogFileDir = Expand(c.log_dir, dir);
    ScriptedPresenter presenter;
    // A row's null prompt doubles as the expected verdict, so verdict and message cannot disagree
    // in the table.
    EXPECT_EQ(ValidateJobHeader(doc), c.prompt == nullptr);
    if (c.prompt == nullptr) {
      EXPECT_TRUE(presenter.shown.empty());
      // A passing row has no message, so the lines below must not index the list.
      continue;
    }
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].prompt, Expand(c.prompt, dir));
    EXPECT_EQ(presenter.shown[0].title, c.title);
    EXPECT_EQ(presenter.shown[0].icon, MsgIcon::Exclamation);
  }
}

TEST(LogDirectoryOnLeave, AsksForAMissingFolderAndCreatesItOnYes) {
  test::TempDir dir;
  // In the last row / binds tighter than +, so the blanks go around the finished path, not into
  // the folder's name.
  struct Case {
    std::string text;
    bool asked;
    MsgAnswer answer;
    bool exists_after;
  } cases[] = {
      {"", false, MsgAnswer::Ok, false},
      {"   ", false, MsgAnswer::Ok, false},
      {dir.path().string(), false, MsgAnswer::Ok, true},
      {dir / "new/deep", true, MsgAnswer::No, false},
      {dir / "new/deep", true, MsgAnswer::Yes, true},
      {" " + dir / "spaced" + " ", true, MsgAnswer::Yes, true},
  };
  // The rows share one scratch folder, so their order matters: the No row for new/deep must run
  // before the Yes row that creates it. Neither level exists then, so Yes has to make both.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScriptedPresenter presenter;
    // An answer is queued just for rows that expect a question; the Ok in the others is a filler.
    if (c.asked) presenter.answers.push_back(c.answer);
    CheckLogDirectoryOnLeave(c.text);
    ASSERT_EQ(presenter.shown.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(presenter.shown[0].prompt, "The directory " + c.text +
                                               " does not exist !\r\nWould you like to create "
                                               "this directory now?");
      EXPECT_EQ(presenter.shown[0].title, "Log file directory");
      EXPECT_EQ(presenter.shown[0].buttons, MsgButtons::YesNo);
      EXPECT_EQ(presenter.shown[0].icon, MsgIcon::Exclamation);
    }
    EXPECT_EQ(FolderExists(c.text), c.exists_after);
  }
}

TEST(BrowseForFolder, TrailingSlashRules) {
  // A null chosen stands for a cancelled chooser, which gives an empty result. One trailing slash
  // is removed, not all of them: "/tmp/x//" becomes "/tmp/x/".
  struct Case {
    std::string start;
    std::optional<std::string> chosen;
    std::string start_after;
    std::string result;
  } cases[] = {
      {"/tmp/x/", std::string("/var/log/"), "/tmp/x", "/var/log"},
      {"/tmp/x//", std::string("/var"), "/tmp/x/", "/var"},
      {"/tmp/x/", std::nullopt, "/tmp/x", ""},
      {"", std::string("/"), "", "/"},
      {"/", std::nullopt, "/", ""},  // the root keeps its slash: the chooser opens there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    ScriptedPresenter presenter;
    presenter.files.push_back(c.chosen);
    // The call shortens its argument in place, even when the chooser is cancelled, so it works on
    // a copy of the constant row.
    std::string start = c.start;
    EXPECT_EQ(BrowseForFolder(start, "Log file directory"), c.result);
    EXPECT_EQ(start, c.start_after);
    ASSERT_EQ(presenter.requests.size(), 1u);
    EXPECT_EQ(presenter.requests[0].kind, FileDialogKind::Folder);
    EXPECT_EQ(presenter.requests[0].title, "Log file directory");
    // The chooser must open at the shortened path, not at the text the row started with.
    EXPECT_EQ(presenter.requests[0].initial_path, c.start_after);
  }
}

// A relative path is taken in the editor's current folder: the messages about one name it beside
// the fixed prompt; an absolute one adds nothing.
TEST(ValidateJobHeader, RelativePathsNameTheCurrentFolder) {
  test::TempDir dir;
  const std::string here = std::filesystem::current_path().string();
  // Borrowing the scratch folder's name makes it unlikely that the current folder already has an
  // entry called this.
  const std::string missing = "missing-" + dir.path().filename().string();
  struct Case {
    const char* what;
    std::string log_file, log_dir;
    std::string prompt, detail;
  } cases[] = {
      {"a relative log folder", dir / "admin.htm", missing + "/log",
       "Directory " + missing + "/log does not exist !", missing + "/log (in " + here + ")"},
      {"an absolute log folder", dir / "admin.htm", dir / "nolog",
       "Directory " + (dir / "nolog") + " does not exist !", ""},
      {"a relative report in a missing folder", missing + "/a.htm", dir.path().string(),
       "Unable to write to file '" + missing + "/a.htm'", missing + "/a.htm (in " + here + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JobDocument doc;
    doc.JobDescription = "Nightly";
    doc.LogFile = c.log_file;
    // The user file is checked before the admin file, so it has to be valid for the one message to
    // be about the field under test.
    doc.UserFile = dir / "user.htm";
    doc.LogFileDir = c.log_dir;
    ScriptedPresenter presenter;
    EXPECT_FALSE(ValidateJobHeader(doc));
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].prompt, c.prompt);
    // An absolute path expects an empty detail, so a folder name added there would fail the row.
    EXPECT_EQ(presenter.shown[0].detail, c.detail);
  }
  // Leaving the field: the question names the folder too.
  ScriptedPresenter presenter;
  // With No, nothing is created in the current folder, which the scratch folder's cleanup does not
  // cover; the last line of the test confirms it.
  presenter.answers.push_back(MsgAnswer::No);
  CheckLogDirectoryOnLeave(missing);
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(presenter.shown[0].prompt, "The directory " + missing +
                                           " does not exist !\r\nWould you like to create this "
                                           "directory now?");
  EXPECT_EQ(presenter.shown[0].detail, missing + " (in " + here + ")");
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace zeljob
