/*
 * Checks the launcher script that MakeLauncher writes for a saved job, both as text and by running
 * it. RecordingTools sets up a registry whose tools folder holds a small "zeljob" script; the
 * launcher calls that script, which writes the arguments it got to args.txt, where a test reads
 * them back. The last test takes the registry of the build instead, runs a real job through its
 * launcher and looks at the log files and the event log entry. The registry variable has to be set
 * before MakeLauncher is called, because the program's path in the launcher comes from there.
 */
#include "editor/make_launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "editor/dialog_test_support.h"
#include "jobfile/job_file.h"
#include "jobfile/launcher_file.h"
#include "support/engine_test_support.h"
#include "support/scripted_presenter.h"
#include "support/test_files.h"

namespace zeljob {
namespace {

// A tools folder whose "zeljob" records its arguments, one per line in brackets, beside it,
// with the registry file that names the folder set for the test.
class RecordingTools {
 public:
  // The script writes the number of its arguments first, replacing an older record, and then
  // appends each argument in brackets. The count shows a path that was split, and the brackets
  // make blanks at its ends visible.
  RecordingTools() {
    std::filesystem::create_directory(dir.path() / "tools");
    test::WriteFile(
        tools() + "zeljob",
        "#!/bin/sh\nout=\"$(dirname \"$0\")/args.txt\"\nprintf '%s\\n' \"$#\" > \"$out\"\n"
        "for a; do printf '[%s]\\n' \"$a\" >> \"$out\"; done\n",
        true);
    test::WriteFile(dir / "registry.reg", test::RegistryText(tools()));
    ::setenv("ZELJOB_REGISTRY", (dir / "registry.reg").c_str(), 1);
  }
  ~RecordingTools() { ::unsetenv("ZELJOB_REGISTRY"); }

  // Ends with a slash, so callers add a file name directly.
  std::string tools() const { return (dir.path() / "tools").string() + "/"; }
  std::string Args() const { return test::ReadFile(tools() + "args.txt"); }

  test::TempDir dir;
};

int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  // system() returns a wait status, not an exit code. A shell ended by a signal gives -1, which no
  // exit code can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MakeLauncher, UnsavedJobAsksToSaveFirst) {
  testing::ScriptedPresenter presenter;
  JobDocument doc;
  // The job has a line but no file name, so the message is about saving and no file dialog is
  // opened.
  doc.Table.At(kColNumber, doc.Table.AppendRow()) = Cell("10");
  MakeLauncher(doc);
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(presenter.shown[0].prompt, "Please first save this job");
  EXPECT_EQ(presenter.shown[0].title, "Make .bat file");
  EXPECT_EQ(presenter.shown[0].icon, MsgIcon::Exclamation);
  EXPECT_TRUE(presenter.requests.empty());
}

TEST(MakeLauncher, DialogCancelAndWriteFailure) {
  RecordingTools tools;
  JobDocument doc;
  doc.CurrentJobFile = tools.dir / "job.xml";
  testing::ScriptedPresenter presenter;
  // The first call is cancelled. The second gets a path with a leading blank in a folder that does
  // not exist; that blank is the second one after the colon in the message expected below.
  presenter.files = {std::nullopt, " " + (tools.dir / "no folder/run.sh")};
  MakeLauncher(doc);  // cancelled: nothing written, nothing said
  EXPECT_TRUE(presenter.shown.empty());
  MakeLauncher(doc);
  ASSERT_EQ(presenter.requests.size(), 2u);
  const FileRequest& r = presenter.requests[0];
  EXPECT_EQ(r.kind, FileDialogKind::Save);
  EXPECT_EQ(r.title, "Create .bat file that executes this job");
  EXPECT_EQ(r.filter, "Shell script (*.sh)|*.sh");
  EXPECT_EQ(r.default_suffix, "sh");
  EXPECT_FALSE(r.confirm_overwrite);
  ASSERT_EQ(presenter.shown.size(), 1u);
  // The path as the dialog gave it, untrimmed.
  EXPECT_EQ(presenter.shown[0].prompt,
            "Unable to create .bat file:  " + (tools.dir / "no folder/run.sh"));
  EXPECT_EQ(presenter.shown[0].title, "Make .bat file");
  EXPECT_EQ(presenter.shown[0].icon, MsgIcon::Exclamation);
}

TEST(MakeLauncher, HostilePathsReachTheProgramExactly) {
  RecordingTools tools;
  // The paths below carry touch commands for ran1, ran2 and ran3. If the shell ran any part of a
  // path instead of passing it on, one of these files would appear.
  const std::string marker = tools.dir / "ran";
  const std::string paths[] = {
      tools.dir / "Nightly load.xml",
      tools.dir / "it's \"quoted\".xml",
      tools.dir / ("$(touch " + marker + "1).xml"),
      tools.dir / ("`touch " + marker + "2`.xml"),
      tools.dir / ("a.xml; touch " + marker + "3"),
      tools.dir / "tab\there $HOME \\n.xml",
      // Blanks at the ends are part of the saved name: "trail.xml" would be another job.
      tools.dir / "trail.xml ",
      tools.dir / "  both ends.xml  ",
  };
  // The launcher's own name has a blank too, so the commands that run it have to quote it.
  const std::string launcher = tools.dir / "run job.sh";
  for (const std::string& path : paths) {
    JobDocument doc;
    doc.CurrentJobFile = path;  // exactly as it was saved
    testing::ScriptedPresenter presenter;
    presenter.files = {launcher};
    MakeLauncher(doc);
    EXPECT_TRUE(presenter.shown.empty()) << path;
    const std::string text = test::ReadFile(launcher);
    EXPECT_TRUE(text.starts_with("#!/bin/sh\n")) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(launcher.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    // Runs the launcher once through sh and once directly, which also needs its first line and its
    // execute permission. env -i empties the environment, so the launcher cannot lean on
    // ZELJOB_REGISTRY.
    for (const std::string& how :
         {"env -i /bin/sh " + ShellQuote(launcher), "env -i " + ShellQuote(launcher)}) {
      // Removed before each run, so the record of an earlier run cannot pass for this one.
      std::filesystem::remove(tools.tools() + "args.txt");
      EXPECT_EQ(RunShell(how), 0) << how;
      EXPECT_EQ(tools.Args(), "1\n[" + path + "]\n") << how;
    }
    for (int i = 1; i <= 3; ++i) EXPECT_FALSE(test::FileExists(marker + std::to_string(i))) << path;
  }
}

TEST(MakeLauncher, ReplacesWithoutAskingAndWritesTheSameTwice) {
  RecordingTools tools;
  const std::string launcher = tools.dir / "run.sh";
  // Longer than the new text, so a write that did not cut the file would leave a tail behind. The
  // mode set next, 0600, has to become 0755 although the file already exists.
  test::WriteFile(launcher, "old contents that are longer than the launcher will be ........");
  ::chmod(launcher.c_str(), 0600);
  JobDocument doc;
  doc.CurrentJobFile = tools.dir / "job.xml";
  testing::ScriptedPresenter presenter;
  presenter.files = {launcher, launcher};
  MakeLauncher(doc);
  const std::string first = test::ReadFile(launcher);
  MakeLauncher(doc);
  EXPECT_EQ(test::ReadFile(launcher), first);
  // With exec the program takes the place of the shell, so its exit status is the one the caller
  // of the launcher sees.
  EXPECT_EQ(first, "#!/bin/sh\nexec " + ShellQuote(tools.tools() + "zeljob") + " " +
                       ShellQuote(tools.dir / "job.xml") + "\n");
  struct stat st {};
  ASSERT_EQ(::stat(launcher.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_TRUE(presenter.shown.empty());
}

TEST(MakeLauncher, LauncherFromTheBuildTreeRunsTheSavedJob) {
  test::TempDir dir;
  ::setenv("ZELJOB_REGISTRY", ZELJOB_TEST_REGISTRY, 1);
  JobDocument doc;
  doc.JobDescription = "Launcher job";
  doc.LogFile = dir / "admin.htm";
  doc.UserFile = dir / "user.htm";
  doc.LogFileDir = dir.path().string() + "/";
  const std::int32_t r = doc.Table.AppendRow();
  JobLineTable::Row& row = doc.Table.RowAt(r);
  row[kColNumber] = Cell("10");
  row[kColDescription] = Cell("load");
  row[kColType] = Cell("Stage Loader");
  row[kColOptions] = Cell("-sleep 10");
  row[kColStopOnError] = Cell("false");
  row[kColActive] = Cell("true");
  const std::string job = dir / "job with blanks.xml";
  {
    testing::ScriptedPresenter presenter;
    // The file has to exist under this name before the launcher runs, as the launcher passes only
    // the path and the program reads the job from there.
    ASSERT_TRUE(Export(doc, job, false));
    doc.CurrentJobFile = job;
    presenter.files = {dir / "nightly.sh"};
    MakeLauncher(doc);
  }
  ::unsetenv("ZELJOB_REGISTRY");
  // Opened before the launcher runs, so that it is there to receive the entry. The variable was
  // cleared just above, so the program gets the registry only from the command line below.
  test::LogSocket log(dir / "log.sock");
  const int status = RunShell("env -i ZELJOB_REGISTRY=" + ShellQuote(ZELJOB_TEST_REGISTRY) +
                              " ZELJOB_EVENTLOG_SOCKET=" + ShellQuote(dir / "log.sock") + " " +
                              ShellQuote(dir / "nightly.sh") + " 2>" + ShellQuote(dir / "err.txt"));
  // The program's error output went to err.txt, so a failure here shows its own words.
  EXPECT_EQ(status, 0) << test::ReadFile(dir / "err.txt");
  EXPECT_TRUE(test::FileExists(dir / "admin.htm"));
  EXPECT_TRUE(test::FileExists(dir / "user.htm"));
  const std::vector<std::string> entries = log.Drain();
  // One run leaves exactly one entry, and it names the job by its description.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0].find("Launcher job"), std::string::npos) << entries[0];
}

}  // namespace
}  // namespace zeljob
