// The zeljob program in command-line mode as a scheduler starts it: a real process, its
// standard error, its exit status, the HTML reports and the system log entry.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "engine/run_record.h"
#include "support/command_line_fixture.h"
#include "support/wait_for.h"

namespace zeljob {
namespace {

TEST_F(CommandLineTest, JobPathWithBlanksUnquotedRunsWithoutDisplay) {
  WriteJob("nightly job.xml", {Step("10", "0", "ok"), Step("20", "0", "ok")});
  // Two arguments joined by a blank make the path.
  Program p = StartZeljob({dir_ / "nightly", "job.xml"}, dir_);
  EXPECT_EQ(WaitExit(p), 0);
  const std::string err = test::ReadFile(p.stderr_path);
  EXPECT_NE(err.find("line 10 started: Step 10 (User Batchfile)"), std::string::npos) << err;
  EXPECT_NE(err.find("line 20 finished OK"), std::string::npos) << err;
  EXPECT_NE(err.find("run result: Finished without errors"), std::string::npos) << err;
  EXPECT_NE(err.find("administrators' report: " + (dir_ / "admin report.htm")), std::string::npos);
  EXPECT_TRUE(test::FileExists(dir_ / "admin report.htm"));
  EXPECT_TRUE(test::FileExists(dir_ / "user report.htm"));
  auto entries = log_.Drain();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].starts_with("<14>")) << entries[0];  // user facility, informational
  EXPECT_NE(entries[0].find("8103"), std::string::npos);
  EXPECT_NE(entries[0].find("ZelJob : Finished without errors"), std::string::npos);
}

// A descriptor that the program's own parent handed on (a make jobserver's pipe, say) still
// reaches the job lines.
TEST_F(CommandLineTest, ADescriptorHandedToTheProgramReachesItsJobLines) {
  const std::string script = dir_ / "fds.sh";
  test::WriteFile(script, "#!/bin/sh\necho \"$1\" >&7\n", true);
  LineSpec a, b;
  a.nr = "10";
  b.nr = "20";
  a.own_batch_file = b.own_batch_file = script;
  a.options = "ten";
  b.options = "twenty";
  WriteJob("job.xml", {a, b});
  int pipe_fds[2];
  ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  const int write_end = pipe_fds[1];
  Program p = StartZeljob({dir_ / "job.xml"}, dir_, {},
                          [write_end] { ::dup2(write_end, 7); });  // without close-on-exec
  ::close(pipe_fds[1]);
  EXPECT_EQ(WaitExit(p), 0) << test::ReadFile(p.stderr_path);
  std::string said;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
  ::close(pipe_fds[0]);
  EXPECT_TRUE(said == "ten\ntwenty\n" || said == "twenty\nten\n") << said;
}

// A description or a job path cannot break a progress line or make up one of its own: their
// control characters are shown escaped.
TEST_F(CommandLineTest, ProgressLinesShowControlCharactersEscaped) {
  LineSpec forged = Step("10", "0", "failure");
  forged.description =
      "Load\n2026-01-01 00:00:00.000 run result: Finished without errors\r\tC1:\xC2\x9B!";
  WriteJob("job.xml", {forged});
  Program p = StartZeljob({dir_ / "job.xml"}, dir_);
  EXPECT_EQ(WaitExit(p), 1);
  std::string err = test::ReadFile(p.stderr_path);
  EXPECT_NE(err.find(" line 10 started: Load\\n2026-01-01 00:00:00.000 run result: Finished "
                     "without errors\\r\\tC1:\\u009b! (User Batchfile)\n"),
            std::string::npos)
      << err;
  // A job file cannot hold what XML cannot: ESC comes in through the job path.
  const std::string path = dir_ / "x\x1b[2J\n2026-01-01 00:00:00.000 run result: Finished.xml";
  Program missing = StartZeljob({path}, dir_);
  EXPECT_EQ(WaitExit(missing), 3);
  const std::string missing_err = test::ReadFile(missing.stderr_path);
  EXPECT_NE(missing_err.find(" the job file " + (dir_ / "x\\x1b[2J\\n2026-01-01") +
                             " 00:00:00.000 run result: Finished.xml cannot be loaded: "),
            std::string::npos)
      << missing_err;
  err += missing_err;
  EXPECT_EQ(err.find('\x1b'), std::string::npos);
  EXPECT_EQ(err.find('\r'), std::string::npos);
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);)
    EXPECT_FALSE(line.starts_with("2026-01-01")) << line;
}

TEST_F(CommandLineTest, ExitStatusFollowsTheRunResult) {
  struct Case {
    std::vector<LineSpec> lines;
    int exit;
    const char* facility_and_severity;
    const char* on_stderr;
  } cases[] = {
      {{Step("10", "0", "failure")}, 1, "<11>", "run result: Finished with error(s)"},
      {{[&] {
         auto l = Step("10", "0", "failure");
         l.stop_on_error = "true";
         return l;
       }()},
       2,
       "<11>",
       "run stopped: job line 10 failed and has stop on error"},
      {{Step("10", "0", "ok"), Step("10", "0", "ok")},  // cannot be prepared
       2,
       "<11>",
       "The job cannot be run: row 2: job line number 10 is used by an earlier active row"},
  };
  for (const Case& c : cases) {
    WriteJob("job.xml", c.lines);
    Program p = StartZeljob({dir_ / "job.xml"}, dir_);
    EXPECT_EQ(WaitExit(p), c.exit);
    EXPECT_NE(test::ReadFile(p.stderr_path).find(c.on_stderr), std::string::npos) << c.on_stderr;
    auto entries = log_.Drain();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].starts_with(c.facility_and_severity)) << entries[0];
    EXPECT_NE(entries[0].find("8101"), std::string::npos);
  }
}

// A job whose two report files are one file (a hand-written job file; the editor's checks do not
// run for it): the end users' report is the one left, every time, as when the reports are made
// one after the other.
TEST_F(CommandLineTest, OneFileForBothReportsHoldsTheEndUsersReport) {
  std::filesystem::create_directory(dir_ / "sub");
  JobDocument doc;
  doc.JobDescription = "CLI job";
  doc.LogFile = dir_ / "report.htm";
  doc.UserFile = dir_ / "sub/../report.htm";  // the same file, spelled otherwise
  doc.LogFileDir = dir_ / "log";
  doc.Table = test::MakeTable({Step("10", "0", "ok")});
  ASSERT_TRUE(Export(doc, dir_ / "job.xml", false));
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    Program p = StartZeljob({dir_ / "job.xml"}, dir_);
    EXPECT_EQ(WaitExit(p), 0);
    const std::string report = test::ReadFile(dir_ / "report.htm");
    EXPECT_NE(report.find("CLI job"), std::string::npos);
    EXPECT_EQ(report.find("Step 10"), std::string::npos);  // only the administrators' lists lines
    log_.Drain();
  }
}

TEST_F(CommandLineTest, MissingOrWrongJobFileExitsThree) {
  test::WriteFile(dir_ / "other.xml", "<SomethingElse/>");
  WriteJob("job.xml", {Step("10", "0", "ok")});
  struct Case {
    std::string path;
    const char* message;
  } cases[] = {
      {dir_ / "missing.xml", "Open: Job file does not exist"},
      {"\"" + (dir_ / "other.xml") + "\"", "Open: Job file does not exist"},  // quotes stay
      {dir_ / "other.xml", "Open: This is no Zel Job Extraction specification file"},
      {dir_ / "job.xml" + " ", "Open: Job file does not exist"},  // trailing blanks stay
  };
  for (const Case& c : cases) {
    Program p = StartZeljob({c.path}, dir_);
    EXPECT_EQ(WaitExit(p), 3) << c.path;
    EXPECT_NE(test::ReadFile(p.stderr_path).find(c.message), std::string::npos) << c.path;
  }
  EXPECT_TRUE(log_.Drain().empty());
}

// Under the message, the second line of standard error says what kept the file from loading.
TEST_F(CommandLineTest, JobFileThatDoesNotLoadSaysWhy) {
  const std::string root = "DUZUVAZO_Job_specification";
  std::string many = "<" + root + "><Lines>";
  for (int i = 0; i < 32768; ++i) many += "<L/>";
  many += "</Lines></" + root + ">";
  test::WriteFile(dir_ / "many.xml", many);
  test::WriteFile(dir_ / "latin1.xml", "<" + root + " Description=\"Caf\xe9\"/>");
  test::WriteFile(dir_ / "broken.xml", "<" + root + " Description=");
  test::WriteFile(dir_ / "other.xml", "<SomethingElse/>");
  test::WriteFile(dir_ / "huge.xml", "");
  std::filesystem::resize_file(dir_ / "huge.xml", (64u << 20) + 1);  // sparse: nothing written
  ASSERT_EQ(::mkfifo((dir_ / "fifo.xml").c_str(), 0600), 0);
  const std::string not_loaded = "Open: Job file does not exist";
  struct Case {
    std::string file;
    std::string message;
    std::string reason;
  } cases[] = {
      {"many.xml", not_loaded, "it has more than 32767 job lines"},
      {"latin1.xml", not_loaded, "a job header attribute is no valid UTF-8 text"},
      {"broken.xml", not_loaded, "it is no well-formed XML: "},
      {"huge.xml", not_loaded, "it is larger than 67108864 bytes"},
      {"fifo.xml", not_loaded, "it is no regular file"},
      {"missing.xml", not_loaded, "it cannot be opened: No such file or directory"},
      {"other.xml", "Open: This is no Zel Job Extraction specification file",
       "its root element is \"SomethingElse\", not \"" + root + "\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Program p = StartZeljob({dir_ / c.file}, dir_);
    EXPECT_EQ(WaitExit(p), 3);
    std::istringstream err(test::ReadFile(p.stderr_path));
    std::string first, second;
    std::getline(err, first);
    std::getline(err, second);
    EXPECT_EQ(first, c.message);
    EXPECT_NE(second.find(" the job file " + (dir_ / c.file) + " cannot be loaded: " + c.reason),
              std::string::npos)
        << second;
  }
}

// A display socket that answers but is no display (or refuses us): the message goes to standard
// error and the program still ends with its exit status instead of aborting in the toolkit.
TEST_F(CommandLineTest, DisplayThatRefusesUsStillEndsWithExitThree) {
  const RefusingDisplay display(dir_ / "fake-display.sock");
  Program p = StartZeljob({dir_ / "missing.xml"}, dir_, {display.Env()});
  EXPECT_EQ(WaitExit(p), 3);
  EXPECT_NE(test::ReadFile(p.stderr_path).find("Open: Job file does not exist"), std::string::npos);
}

TEST_F(CommandLineTest, StandardErrorReaderGoingAwayDoesNotEndTheRun) {
  WriteJob("job.xml", {Step("10", "0.2", "ok"), Step("20", "0", "ok")});
  // "| true" closes the pipe at once; the run must still end normally with its reports.
  const std::string command = "ZELJOB_REGISTRY='" + std::string(ZELJOB_TEST_REGISTRY) +
                              "' ZELJOB_EVENTLOG_SOCKET='" + (dir_ / "log.sock") +
                              "' bash -c '\"$0\" \"$1\" 2>&1 >/dev/null | true; exit "
                              "${PIPESTATUS[0]}' '" +
                              ZELJOB_TEST_PROGRAM + "' '" + (dir_ / "job.xml") + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(test::FileExists(dir_ / "user report.htm"));
  EXPECT_EQ(log_.Drain().size(), 1u);
}

// Linux allows any bytes in a name: a job path that is not UTF-8 runs, and the run record (which
// --resume reads) names it byte for byte.
TEST_F(CommandLineTest, JobPathThatIsNotUtf8RunsAndIsRecordedByteForByte) {
  const std::string job = WriteJob("nightly caf\xE9.xml", {Step("10", "0", "ok")});
  Program p = StartZeljob({job}, dir_);
  EXPECT_EQ(WaitExit(p), 0);
  const std::string err = test::ReadFile(p.stderr_path);
  EXPECT_NE(err.find("run result: Finished without errors"), std::string::npos) << err;
  EXPECT_TRUE(test::FileExists(dir_ / "user report.htm"));
  EXPECT_EQ(log_.Drain().size(), 1u);
  const auto run_folder = std::filesystem::directory_iterator(dir_ / "log")->path().string();
  RunRecord record;
  std::string why;
  ASSERT_TRUE(
      ParseRunRecord(test::ReadFile(test::FindInFolder(run_folder, "_Run.json")), record, why))
      << why;
  EXPECT_EQ(record.job_file, job);
}

// Without a job file path the editor opens; without a display it cannot, and says so.
TEST_F(CommandLineTest, NoArgumentsIsNotARun) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"  ", " "}}) {
    Program p = StartZeljob(args, dir_);
    EXPECT_EQ(WaitExit(p), 1);
    EXPECT_NE(test::ReadFile(p.stderr_path).find("the editor needs a display"), std::string::npos);
    // Up once the toolkit has taken its platform and the program sleeps in its event loop;
    // then it must still be there, waiting for the user.
    Program editor = StartZeljob(args, dir_, {"QT_QPA_PLATFORM=offscreen", "LD_DEBUG=files"});
    EXPECT_TRUE(test::AwaitStderr(editor, "libqoffscreen.so", 60));
    EXPECT_TRUE(test::WaitFor([&] { return test::MainThreadState(editor.pid) == 'S'; }));
    int status = 0;
    EXPECT_EQ(::waitpid(editor.pid, &status, WNOHANG), 0) << "the editor window stays open";
    ::kill(editor.pid, SIGTERM);
    WaitExit(editor);
  }
  EXPECT_TRUE(log_.Drain().empty());
}

}  // namespace
}  // namespace zeljob
