/*
 * Saves jobs with Export into scratch folders and checks the bytes on disk, the messages shown and
 * the flags left on the JobDocument. Many tests start from the same two-line job and mask the save
 * time, which differs from run to run; several read the file back with Import to see what
 * survives. The presenter is not passed to Export, so a test that expects a question or an error
 * message creates it, with its answers, before the call. Tests that give up rights or limit the
 * file size do so in a forked child, which reports by exit status, because the test process could
 * not take such changes back.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <functional>

#include "job_file_fixture.h"
#include "jobfile/job_file.h"
#include "support/scripted_presenter.h"

namespace zeljob {
namespace {

using testing::AppendRow;
using testing::MakeRow;
using testing::ReadBytes;
using testing::ScratchDir;
using testing::ScriptedPresenter;
using testing::WriteBytes;

// The cells stand in the order of the file's attributes, from batch_line to repeat_on_success; the
// time limit is not given. Row 0 has no program of its own, row 1 has one with both of its files,
// so the two rows cover both forms of a BatchLine.
JobDocument TwoLineJob() {
  JobDocument doc;
  doc.JobDescription = "Nightly extraction";
  doc.LogFile = "C:\\Reports\\JobAdmin.htm";
  doc.UserFile = "C:\\Reports\\JobUsers.htm";
  doc.LogFileDir = "C:\\Logs";
  AppendRow(doc, MakeRow({"10", "Load staging area", "Stage Loader", "-full", "", "true", "true",
                          "", "", "", "", "", "", ""}));
  AppendRow(doc, MakeRow({"20", "Copy results", "User Batchfile", "", "10", "false", "true",
                          "C:\\Jobs\\copy.bat", "C:\\Logs\\copy_log.txt", "C:\\Logs\\copy_stat.txt",
                          "30", "", "", ""}));
  return doc;
}

// The Exportdate value of a written text.
std::string ExportDateOf(const std::string& text) {
  const std::string key = "Exportdate=\"";
  const auto start = text.find(key);
  if (start == std::string::npos) return "<none>";
  const auto end = text.find('"', start + key.size());
  return text.substr(start + key.size(), end - start - key.size());
}

// The written text with the Exportdate value replaced by "*".
std::string Masked(std::string text) {
  const std::string date = ExportDateOf(text);
  const auto at = text.find("Exportdate=\"" + date + "\"");
  if (at != std::string::npos) text.replace(at + 12, date.size(), "*");
  return text;
}

// True when `text` matches `pattern`, where '9' stands for any digit.
bool MatchesDigits(const std::string& text, const std::string& pattern) {
  // The lengths must agree first, since the loop reads both texts with one index.
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cast matters: std::isdigit is undefined for a negative char, which a byte above 7f can
    // be.
    const bool ok = pattern[i] == '9' ? std::isdigit(static_cast<unsigned char>(text[i])) != 0
                                      : text[i] == pattern[i];
    if (!ok) return false;
  }
  return true;
}

// Without the recover option libxml2 gives null for any text that is not well-formed. xmlFreeDoc
// accepts that null.
bool StrictParserAccepts(const std::string& text) {
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "job.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  const bool ok = doc != nullptr;
  xmlFreeDoc(doc);
  return ok;
}

TEST(Export, WritesTheTwoLineExampleByteForByte) {
  ScratchDir dir;
  ScriptedPresenter presenter;
  JobDocument doc = TwoLineJob();
  ASSERT_TRUE(Export(doc, dir.File("job.xml"), false));
  EXPECT_TRUE(doc.JobSaved);
  EXPECT_TRUE(presenter.shown.empty());
  const std::string text = ReadBytes(dir.File("job.xml"));
  EXPECT_EQ(Masked(text),
            "<DUZUVAZO_Job_specification Description=\"Nightly extraction\" "
            "LogFile=\"C:\\Reports\\JobAdmin.htm\" UserFile=\"C:\\Reports\\JobUsers.htm\" "
            "TempLogDir=\"C:\\Logs\" Exportdate=\"*\"><BatchLines>"
            "<BatchLine batch_line=\"10\" batch_line_description=\"Load staging area\" "
            "batch_line_type=\"Stage Loader\" options=\"-full\" wait=\"\" stop_on_error=\"true\" "
            "active=\"true\" skip_on_error=\"\" skip_on_success=\"\" repeat_on_error=\"\" "
            "repeat_on_success=\"\"/>"
            "<BatchLine batch_line=\"20\" batch_line_description=\"Copy results\" "
            "batch_line_type=\"User Batchfile\" options=\"\" wait=\"10\" stop_on_error=\"false\" "
            "active=\"true\" own_batch_file=\"C:\\Jobs\\copy.bat\" "
            "int_log_file=\"C:\\Logs\\copy_log.txt\" int_err_file=\"C:\\Logs\\copy_stat.txt\" "
            "skip_on_error=\"30\" skip_on_success=\"\" repeat_on_error=\"\" "
            "repeat_on_success=\"\"/>"
            "</BatchLines></DUZUVAZO_Job_specification>");
  // The locale's short date and long time; the C locale writes mm/dd/yy hh:mm:ss.
  EXPECT_TRUE(MatchesDigits(ExportDateOf(text), "99/99/99 99:99:99")) << text;
  EXPECT_TRUE(StrictParserAccepts(text));
}

// Inside double quotes only <, & and the double quote need escaping, so ' and > stay as they are.
// Carriage return, line feed and tab are written as character references, because a parser turns
// the raw characters in an attribute into blanks. A job without lines gives an empty BatchLines
// element.
TEST(Export, EmptyJobAndEscaping) {
  ScratchDir dir;
  JobDocument doc;
  doc.JobDescription = "a<b & \"c\" 'd' >";
  doc.LogFile = "line1\r\nline2\tend";
  ASSERT_TRUE(Export(doc, dir.File("job.xml"), false));
  EXPECT_EQ(Masked(ReadBytes(dir.File("job.xml"))),
            "<DUZUVAZO_Job_specification Description=\"a&lt;b &amp; &quot;c&quot; 'd' >\" "
            "LogFile=\"line1&#13;&#10;line2&#09;end\" UserFile=\"\" TempLogDir=\"\" "
            "Exportdate=\"*\"><BatchLines/></DUZUVAZO_Job_specification>");
}

// A job that does not use a time limit or a cap saves as it did before they existed, also
// after the dialog has given its lines an empty limit; set, each is written where it belongs.
TEST(Export, TimeLimitAndCapOnlyWhenSet) {
  ScratchDir dir;
  JobDocument plain = TwoLineJob();
  ASSERT_TRUE(Export(plain, dir.File("before.xml"), false));
  // The last row shows that both values are written as typed: neither the blanks around 5 nor the
  // "x", which is no number, is corrected or refused.
  struct Case {
    const char* limit_cell;  // of both lines; "<null>" for the null value
    const char* cap;
    const char* line_text;  // expected in the file; "" for no time_limit at all
    const char* root_text;  // expected in the file; "" for no MaxParallelLines
  } cases[] = {
      {"<null>", "", "", ""},
      {"", "", "", ""},
      {"600", "", "repeat_on_success=\"\" time_limit=\"600\"/>", ""},
      {"", "3", "", "TempLogDir=\"C:\\Logs\" MaxParallelLines=\"3\" Exportdate="},
      {" 5 ", "x", "time_limit=\" 5 \"/>", "MaxParallelLines=\"x\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.limit_cell) + "|" + c.cap);
    JobDocument doc = TwoLineJob();
    for (std::int32_t r = 0; r < doc.Table.JobLineCount(); ++r) {
      // Null and the empty text must both lead to no attribute, so the table has a case for each.
      doc.Table.At(kColTimeLimit, r) =
          std::string(c.limit_cell) == "<null>" ? Cell::Null() : Cell(c.limit_cell);
    }
    doc.MaxParallelLines = c.cap;
    ASSERT_TRUE(Export(doc, dir.File("job.xml"), false));
    const std::string text = ReadBytes(dir.File("job.xml"));
    // With nothing set, the whole file must equal the one saved before the loop, apart from the
    // date.
    if (*c.line_text == '\0' && *c.root_text == '\0') {
      EXPECT_EQ(Masked(text), Masked(ReadBytes(dir.File("before.xml"))));
      continue;
    }
    const bool limit = *c.line_text != '\0';
    const bool cap = *c.root_text != '\0';
    // One comparison for both directions. If a text is expected, it must be found; otherwise the
    // bare attribute name is searched for and must not be found.
    EXPECT_EQ(text.find(limit ? c.line_text : "time_limit") != std::string::npos, limit) << text;
    EXPECT_EQ(text.find(cap ? c.root_text : "MaxParallelLines") != std::string::npos, cap) << text;
    JobDocument back;
    ASSERT_TRUE(Import(back, dir.File("job.xml"), false));
    EXPECT_EQ(back.MaxParallelLines, c.cap);
    // An attribute that is not in the file comes back as a null cell, even when the saved cell
    // held an empty text.
    EXPECT_EQ(back.Table.At(kColTimeLimit, 0).IsNull(), *c.line_text == '\0');
  }
}

// The same document is saved with the address list and again after it was cleared. The second file
// must equal one that never had the attribute, so nothing of the earlier save may linger.
TEST(Export, NotifyMailToOnlyWhenSet) {
  ScratchDir dir;
  JobDocument plain = TwoLineJob();
  ASSERT_TRUE(Export(plain, dir.File("before.xml"), false));
  JobDocument doc = TwoLineJob();
  doc.NotifyMailTo = "ops@example.org, dev@example.org";
  ASSERT_TRUE(Export(doc, dir.File("job.xml"), false));
  EXPECT_NE(
      ReadBytes(dir.File("job.xml")).find(" NotifyMailTo=\"ops@example.org, dev@example.org\""),
      std::string::npos);
  JobDocument back;
  ASSERT_TRUE(Import(back, dir.File("job.xml"), false));
  EXPECT_EQ(back.NotifyMailTo, doc.NotifyMailTo);
  doc.NotifyMailTo.clear();
  ASSERT_TRUE(Export(doc, dir.File("job.xml"), false));
  EXPECT_EQ(Masked(ReadBytes(dir.File("job.xml"))), Masked(ReadBytes(dir.File("before.xml"))));
}

// IfStillRunning, KeepRuns and KeepDays are written only when set, after MaxParallelLines, and
// read back as they were typed.
TEST(Export, RunUpkeepAttributesOnlyWhenSet) {
  // The first two saves use one unchanged document, which shows that saving does not alter what
  // the next save writes. KeepRuns stays unset while its neighbours are set, so each attribute is
  // left out on its own.
  ScratchDir dir;
  JobDocument doc = TwoLineJob();
  ASSERT_TRUE(Export(doc, dir.File("before.xml"), false));
  ASSERT_TRUE(Export(doc, dir.File("job.xml"), false));
  EXPECT_EQ(Masked(ReadBytes(dir.File("job.xml"))), Masked(ReadBytes(dir.File("before.xml"))));
  doc.MaxParallelLines = "2";
  doc.IfStillRunning = "wait";
  doc.KeepDays = " 7";
  ASSERT_TRUE(Export(doc, dir.File("job.xml"), false));
  const std::string text = ReadBytes(dir.File("job.xml"));
  EXPECT_NE(text.find("MaxParallelLines=\"2\" IfStillRunning=\"wait\" KeepDays=\" 7\" Exportdate="),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("KeepRuns"), std::string::npos);
  JobDocument back;
  ASSERT_TRUE(Import(back, dir.File("job.xml"), false));
  EXPECT_EQ(back.IfStillRunning, "wait");
  EXPECT_EQ(back.KeepRuns, "");
  // The leading blank has to survive the round trip: neither Export nor Import may trim the value.
  EXPECT_EQ(back.KeepDays, " 7");
}

TEST(Export, FileAttributesOnlyWithAnOwnProgram) {
  ScratchDir dir;
  JobDocument doc;
  // Column 7 empty, nothing or null: none of the three file attributes, whatever 8 and 9 hold.
  AppendRow(doc, MakeRow({"1", "", "Stage Loader", "", "", "true", "true", "", "log", "err"}));
  AppendRow(doc, MakeRow({"2", "", "Stage Loader", "", "", "true", "true", "<null>", "l", "e"}));
  AppendRow(doc, MakeRow({"3", "", "Odd type", "", "", "true", "true"}));
  // A default Cell holds nothing, which is neither the null value nor an empty text. The three
  // rows cover these three forms of an unset own program.
  doc.Table.At(kColOwnProgram, 2) = Cell();
  ASSERT_TRUE(Export(doc, dir.File("job.xml"), false));
  const std::string text = ReadBytes(dir.File("job.xml"));
  EXPECT_EQ(text.find("own_batch_file"), std::string::npos);
  EXPECT_EQ(text.find("int_log_file"), std::string::npos);
  // "Odd type" comes out as an empty batch_line_type, while "Stage Loader" is written as it stands
  // in the other tests.
  EXPECT_NE(text.find("batch_line=\"3\" batch_line_description=\"\" batch_line_type=\"\""),
            std::string::npos);
}

// The row gives 12 cells. The null ones, such as description, options and active, have no
// attribute at all. The two repeat cells at the end are not given and are written as empty
// attributes.
TEST(Export, NullCellsAreLeftOutAndNothingIsEmpty) {
  ScratchDir dir;
  JobDocument doc;
  AppendRow(doc, MakeRow({"1", "<null>", "Stage Loader", "<null>", "", "true", "<null>", "own",
                          "<null>", "e", "<null>", "s"}));
  ASSERT_TRUE(Export(doc, dir.File("job.xml"), false));
  EXPECT_NE(ReadBytes(dir.File("job.xml"))
                .find("<BatchLine batch_line=\"1\" batch_line_type=\"Stage Loader\" wait=\"\" "
                      "stop_on_error=\"true\" own_batch_file=\"own\" int_err_file=\"e\" "
                      "skip_on_success=\"s\" repeat_on_error=\"\" repeat_on_success=\"\"/>"),
            std::string::npos);
}

TEST(Export, ValuesXmlCannotCarryStillGiveAFileStrictParsersAccept) {
  ScratchDir dir;
  JobDocument doc;
  // Texts: control characters, invalid UTF-8 (latin1, an encoded surrogate), U+FFFE.
  doc.JobDescription = std::string("bell\x07 nul-free \x01\x1F latin1 \xE9t\xE9 \xED\xA0\x80 end");
  doc.LogFile = "\xEF\xBF\xBE nonchar";  // valid UTF-8, but no XML character
  doc.LogFileDir = "ok \xC3\xA9 \xF0\x9F\x98\x80";
  ASSERT_TRUE(Export(doc, dir.File("job.xml"), false));
  const std::string text = ReadBytes(dir.File("job.xml"));
  EXPECT_TRUE(StrictParserAccepts(text)) << text;
  ScriptedPresenter presenter;
  JobDocument back;
  ASSERT_TRUE(Import(back, dir.File("job.xml"), false));
  // Control characters are dropped, which leaves two blanks before "latin1". Each byte that is no
  // valid UTF-8 becomes one U+FFFD: one for each latin1 letter, three for the three bytes of the
  // surrogate.
  EXPECT_EQ(
      back.JobDescription,
      "bell nul-free  latin1 \xEF\xBF\xBDt\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD end");
  // U+FFFE is dropped like a control character instead of being replaced, since its bytes are
  // valid UTF-8.
  EXPECT_EQ(back.LogFile, " nonchar");
  EXPECT_EQ(back.LogFileDir, doc.LogFileDir);
}

// The question comes only if it is wanted and the file is there; the last two rows take away one
// condition each. Their answer No is never used, and the save must succeed all the same.
TEST(Export, OverwriteQuestion) {
  struct Case {
    bool ask;
    bool exists;
    MsgAnswer answer;
    bool asked;
    bool result;
  } cases[] = {
      {true, true, MsgAnswer::No, true, false},
      {true, true, MsgAnswer::Yes, true, true},
      {true, false, MsgAnswer::No, false, true},
      {false, true, MsgAnswer::No, false, true},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    // The expected messages leave out the blank at the end of the path but keep the ones before
    // the name. The file itself is written and read back under the full path.
    const std::string path = dir.File("  my job.xml ");
    if (c.exists) WriteBytes(path, "old");
    ScriptedPresenter presenter;
    // An answer is queued only when a question is due; a question that should not come is caught
    // by the count of messages below.
    if (c.asked) presenter.answers.push_back(c.answer);
    JobDocument doc = TwoLineJob();
    EXPECT_EQ(Export(doc, path, c.ask), c.result);
    ASSERT_EQ(presenter.shown.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      const Message& m = presenter.shown[0];
      EXPECT_EQ(m.prompt, "File " + dir.File("  my job.xml") + " already exists ! Ovewrite ?");
      EXPECT_EQ(m.title, "Save as " + dir.File("  my job.xml"));
      EXPECT_EQ(m.buttons, MsgButtons::YesNo);
      EXPECT_EQ(m.icon, MsgIcon::None);
    }
    EXPECT_EQ(doc.JobSaved, c.result);  // a declined overwrite leaves the job unsaved
    // The old text may remain in just one case: the file existed and the overwrite was declined.
    EXPECT_EQ(ReadBytes(path) == "old", c.exists && !c.result);
  }
}

// A save that simply renamed a new file over the path would turn the link into a plain file and
// lose the mode 0640. The link must stay, and the file it points to must get the new text with its
// old mode.
TEST(Export, KeepsPermissionsAndFollowsSymlinks) {
  ScratchDir dir;
  const std::string real = dir.File("real.xml");
  WriteBytes(real, "old");
  ASSERT_EQ(chmod(real.c_str(), 0640), 0);
  const std::string link = dir.File("link.xml");
  std::filesystem::create_symlink(real, link);
  JobDocument doc = TwoLineJob();
  ASSERT_TRUE(Export(doc, link, false));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  struct stat st {};
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  // The mask leaves only the permission bits; st_mode also holds the file type.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_NE(ReadBytes(real).find("Nightly extraction"), std::string::npos);
  // Nothing but the two names is left in the folder (no temporary file).
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(Export, NewFileGetsTheUmaskPermissions) {
  ScratchDir dir;
  // A new file asks for 0666, and the umask 027 takes away 027, which leaves 0640. A file left
  // with the 0600 that mkstemp gives would fail the check below.
  const mode_t old = umask(027);
  JobDocument doc = TwoLineJob();
  const bool ok = Export(doc, dir.File("new.xml"), false);
  // Put back before the first ASSERT: the umask belongs to the whole process, and an early return
  // would leave it changed for the tests that follow.
  umask(old);
  ASSERT_TRUE(ok);
  struct stat st {};
  ASSERT_EQ(stat(dir.File("new.xml").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// What every failed save must leave behind: the job unsaved, the failure noted, and exactly one
// message with an OK button that names both the path and the reason. The presenter must be fresh,
// since any earlier message would break the count.
void ExpectFailedSave(const ScriptedPresenter& presenter, const JobDocument& doc,
                      const std::string& path, const char* reason) {
  EXPECT_FALSE(doc.JobSaved);
  EXPECT_TRUE(doc.SaveFailed);
  ASSERT_EQ(presenter.shown.size(), 1u);
  const Message& m = presenter.shown[0];
  EXPECT_NE(m.prompt.find(path), std::string::npos) << m.prompt;
  EXPECT_NE(m.prompt.find(reason), std::string::npos) << m.prompt;
  EXPECT_EQ(m.buttons, MsgButtons::Ok);
  EXPECT_EQ(m.icon, MsgIcon::Critical);
}

// The question is allowed here but must not come, as there is no file to overwrite; the single
// message is the error.
TEST(Export, MissingFolderFailsWithTheReason) {
  ScratchDir dir;
  ScriptedPresenter presenter;
  JobDocument doc = TwoLineJob();
  const std::string path = dir.File("no such folder/job.xml");
  EXPECT_FALSE(Export(doc, path, true));
  ExpectFailedSave(presenter, doc, path, std::strerror(ENOENT));
}

// A file name that is not UTF-8 (legal on Linux) cannot be written as it is; with U+FFFD the
// job would name another file, so the save fails and the file on disk stays as it was.
TEST(Export, FileNamesThatAreNotUtf8FailTheSave) {
  // The byte e9 is a latin1 letter. In UTF-8 it would open a sequence of three bytes, and the dot
  // after it cannot continue one.
  const std::string odd = "/reports/caf\xE9.htm";
  const struct Case {
    std::function<void(JobDocument&)> set;
    std::string reason;
  } cases[] = {
      {[&](JobDocument& d) { d.LogFile = odd; }, "the log file (administrators) \"" + odd + "\""},
      {[&](JobDocument& d) { d.UserFile = odd; }, "the log file (end users) \"" + odd + "\""},
      {[&](JobDocument& d) { d.LogFileDir = odd; }, "the log file directory \"" + odd + "\""},
      {[&](JobDocument& d) { d.Table.RowAt(1)[kColOwnProgram] = Cell(odd); },
       "the own_batch_file of job line 20 \"" + odd + "\""},
      {[&](JobDocument& d) { d.Table.RowAt(1)[kColIntLogFile] = Cell(odd); },
       "the int_log_file of job line 20 \"" + odd + "\""},
      {[&](JobDocument& d) { d.Table.RowAt(1)[kColIntErrFile] = Cell(odd); },
       "the int_err_file of job line 20 \"" + odd + "\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    ScratchDir dir;
    const std::string path = dir.File("job.xml");
    WriteBytes(path, "the old job");
    ScriptedPresenter presenter;
    JobDocument doc = TwoLineJob();
    c.set(doc);
    EXPECT_FALSE(Export(doc, path, false));
    ExpectFailedSave(presenter, doc, path,
                     (c.reason + " is no valid UTF-8 text, which a job file cannot hold").c_str());
    EXPECT_EQ(ReadBytes(path), "the old job");
  }
}

// The target exists but is a folder. The question is switched off, so the error is the only
// message that may appear.
TEST(Export, DirectoryAsTargetFails) {
  ScratchDir dir;
  ScriptedPresenter presenter;
  JobDocument doc = TwoLineJob();
  EXPECT_FALSE(Export(doc, dir.path().string(), false));
  ExpectFailedSave(presenter, doc, dir.path().string(), std::strerror(EISDIR));
}

// Runs `body` in a child process and gives its exit status (-1 when it did not exit).
int InChild(const std::function<int()>& body) {
  // The child leaves with _exit, so it neither runs the exit handlers of the test program nor
  // flushes output buffers inherited from the parent. What it changes in memory stays in its own
  // copy; the exit status is the only result the parent gets.
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Exports over `path` in a child that is no longer root (root may write anywhere) and expects
// the save to fail with EACCES, leaving the old file and no temporary file behind.
void ExpectRefusedSaveAsUnprivileged(const ScratchDir& dir, const std::string& path) {
  // The status tells the parent what went wrong: 10 the rights could not be dropped, 11 the save
  // succeeded although it must not, 12 a check inside the child failed, 0 all as expected.
  const int status = InChild([&] {
    // The group goes first: once the user is no longer root, the process may not change its group.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 10;
    ScriptedPresenter presenter;
    JobDocument doc = TwoLineJob();
    if (Export(doc, path, false)) return 11;
    ExpectFailedSave(presenter, doc, path, std::strerror(EACCES));
    // A failed EXPECT is recorded only in the child's copy of the test state, so it must be turned
    // into an exit status or the parent would never see it.
    return ::testing::Test::HasFailure() ? 12 : 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadBytes(path), "old contents");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Only the folder is protected here; the mode of the file is left alone. The save must still fail
// with EACCES, so being unable to create a file beside the old one is enough to refuse it.
TEST(Export, UnwritableFolderKeepsTheOldFile) {
  ScratchDir dir;
  const std::string path = dir.File("job.xml");
  WriteBytes(path, "old contents");
  // The folder refuses new files; as root the child drops to an unprivileged user, since root
  // may write anywhere.
  ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
  ExpectRefusedSaveAsUnprivileged(dir, path);
}

// The reverse of the test before: the folder allows new files, so a rename over the old one would
// succeed. The save must respect the write protection of the file itself.
TEST(Export, WriteProtectedFileIsLeftAlone) {
  ScratchDir dir;
  const std::string path = dir.File("job.xml");
  WriteBytes(path, "old contents");
  // The user's own file, made read-only in a folder the user may write to; as root the child
  // drops to an unprivileged owner, since root may write any file.
  if (geteuid() == 0) {
    // The child must own both, or the refusal could come from the folder instead of from the
    // file's mode.
    ASSERT_EQ(chown(dir.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  ExpectRefusedSaveAsUnprivileged(dir, path);
}

TEST(Export, FullDiskKeepsTheOldFile) {
  ScratchDir dir;
  const std::string path = dir.File("job.xml");
  WriteBytes(path, "old contents");
  JobDocument doc = TwoLineJob();
  // Makes the file much larger than the limit of 4096 bytes: even at 100 bytes a row, 202 rows
  // come to 20200.
  for (int i = 0; i < 200; ++i) AppendRow(doc, doc.Table.RowAt(1));
  // A file size limit makes the write fail as a full disk would (EFBIG instead of ENOSPC).
  const int status = InChild([&] {
    // By default this signal ends a process that writes past its limit. Ignored, it lets the write
    // fail with EFBIG, which Export can then report.
    signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit are both lowered, and an ordinary user cannot raise a hard limit again,
    // so this must stay in the child.
    rlimit limit{4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    ScriptedPresenter presenter;
    doc.JobSaved = true;  // even a job marked saved before must end up unsaved
    if (Export(doc, path, false)) return 11;
    ExpectFailedSave(presenter, doc, path, std::strerror(EFBIG));
    return ::testing::Test::HasFailure() ? 12 : 0;
  });
  EXPECT_EQ(status, 0);
  // The write broke off partway, yet the old text must be complete and no half-written file may
  // remain beside it.
  EXPECT_EQ(ReadBytes(path), "old contents");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace zeljob
