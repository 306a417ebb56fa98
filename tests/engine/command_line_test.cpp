// The zeljob program in command-line mode as a scheduler starts it: a real process, its
// standard error, its exit status, the HTML reports and the system log entry.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine_test_support.h"
#include "jobfile/job_file.h"
#include "model/job_document.h"

// POSIX has programs declare this variable themselves. StartZeljob only reads it and builds a
// changed copy, so the test process keeps its own environment.
extern char** environ;

namespace zeljob {
namespace {

using test::LineSpec;

// Handle to one started process. The pid stays a child of the test until WaitExit reaps it, so
// each started program needs one WaitExit call.
struct Program {
  pid_t pid = -1;
  std::string stderr_path;
};

// Starts zeljob with `args`, the current environment minus any display (plus `extra_env`), the
// given log socket and registry, and standard error into a file.
Program StartZeljob(const std::vector<std::string>& args, const test::TempDir& dir,
                    const std::vector<std::string>& extra_env = {}) {
  Program p;
  // The name is fixed for the directory and the file is truncated on opening, so a test has to
  // read one program's messages before it starts the next in the same directory.
  p.stderr_path = dir / "stderr.txt";
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string v = *e;
    // Dropping every inherited ZELJOB_ variable keeps settings of the calling shell out of the
    // run. The two the test needs are appended after this loop, which is why they survive the
    // filter.
    if (v.starts_with("DISPLAY=") || v.starts_with("WAYLAND_DISPLAY=") || v.starts_with("ZELJOB_"))
      continue;
    env_text.push_back(v);
  }
  env_text.push_back(std::string("ZELJOB_REGISTRY=") + ZELJOB_TEST_REGISTRY);
  env_text.push_back("ZELJOB_EVENTLOG_SOCKET=" + (dir / "log.sock"));
  env_text.insert(env_text.end(), extra_env.begin(), extra_env.end());
  std::vector<char*> env;
  // The pointers are taken only once env_text is complete: a later push_back could move the
  // strings and leave them dangling. The same holds for argv_text below, and both pointer arrays
  // must end in a null pointer.
  for (auto& v : env_text) env.push_back(v.data());
  env.push_back(nullptr);
  std::vector<std::string> argv_text = {ZELJOB_TEST_PROGRAM};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, p.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // posix_spawn takes argv[0] as a path and does not search PATH. Only descriptor 2 is redirected;
  // standard input and output are those of the test.
  EXPECT_EQ(posix_spawn(&p.pid, argv[0], &actions, nullptr, argv.data(), env.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  return p;
}

// Blocks until the process ends. Death by a signal is mapped to 128 plus its number, as shells do,
// so an abort (signal 6) gives 134 and cannot be mistaken for one of the exit statuses 0 to 3
// expected here.
int WaitExit(const Program& p) {
  int status = 0;
  ::waitpid(p.pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Each test writes a job file with WriteJob, starts the program on it, waits for its exit and only
// then looks at standard error, the reports and the log socket. By then the process has written
// all it will write.
class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    step_ = test::WriteStepScript(dir_);
    std::filesystem::create_directory(dir_ / "log");
  }

  // Writes a job file with the given lines through the job file writer.
  std::string WriteJob(const std::string& name, const std::vector<LineSpec>& lines) {
    JobDocument doc;
    doc.BatchDescription = "CLI job";
    doc.LogFile = dir_ / "admin report.htm";
    doc.UserFile = dir_ / "user report.htm";
    doc.LogFileDir = dir_ / "log";
    doc.Table = test::MakeTable(lines);
    const std::string path = dir_ / name;
    EXPECT_TRUE(Export(doc, path, false));
    return path;
  }

  // The status file path appears twice on purpose: int_err_file tells the run where to look for
  // the outcome, and the options tell the script where to write it. The script's arguments are, in
  // order, trace file, line number, seconds, status file and status word.
  LineSpec Step(const std::string& nr, const std::string& secs, const std::string& status) {
    LineSpec l;
    l.nr = nr;
    l.description = "Step " + nr;
    l.own_batch_file = step_;
    l.int_err_file = dir_ / ("status" + nr + ".txt");
    l.options = (dir_ / "trace.txt") + " " + nr + " " + secs + " " + l.int_err_file + " " + status;
    return l;
  }

  // Must stay declared before log_, whose initializer uses it. Members are destroyed in reverse,
  // so the directory object also outlives the socket.
  test::TempDir dir_;
  test::LogSocket log_{dir_ / "log.sock"};
  std::string step_;
};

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

TEST_F(CommandLineTest, ExitStatusFollowsTheRunResult) {
  struct Case {
    std::vector<LineSpec> lines;
    int exit;
    // The syslog priority is facility times 8 plus severity: user facility 1 and error 3 give 1 *
    // 8 + 3 = 11, where a run without errors logs 1 * 8 + 6 = 14.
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
  // The cases share one directory: every pass overwrites job.xml, and draining the socket each
  // time makes the count of one entry apply to that run alone.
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
  // Nothing is logged when no job could be opened. A job that opens but cannot be prepared
  // differs: it exits with 2 and does leave an entry.
  EXPECT_TRUE(log_.Drain().empty());
}

// A display socket that answers but is no display (or refuses us): the message goes to standard
// error and the program still ends with its exit status instead of aborting in the toolkit.
TEST_F(CommandLineTest, DisplayThatRefusesUsStillEndsWithExitThree) {
  const std::string socket_path = dir_ / "fake-display.sock";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Strictly less, because copy() adds no terminator: the last byte of the zeroed sun_path has to
  // remain as the closing zero.
  ASSERT_LT(socket_path.size(), sizeof addr.sun_path);
  socket_path.copy(addr.sun_path, socket_path.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 8), 0);
  std::atomic<bool> done{false};
  // Accepts each connection and closes it at once, so a client connects and then finds the other
  // end gone. The 50 ms poll timeout lets the loop notice `done` even when nobody connects; a
  // blocking accept could hang the join.
  std::thread refuser([&] {
    while (!done) {
      pollfd p{listener, POLLIN, 0};
      if (::poll(&p, 1, 50) == 1) {
        const int c = ::accept(listener, nullptr, nullptr);
        if (c >= 0) ::close(c);
      }
    }
  });
  Program p = StartZeljob({dir_ / "missing.xml"}, dir_, {"WAYLAND_DISPLAY=" + socket_path});
  const int exit_status = WaitExit(p);
  // The thread has to be joined before the listener is closed, or it could poll a descriptor that
  // is no longer its own. No ASSERT may stand between its start and the join, since an early
  // return would destroy a joinable thread and terminate the test program.
  done = true;
  refuser.join();
  ::close(listener);
  EXPECT_EQ(exit_status, 3);
  EXPECT_NE(test::ReadFile(p.stderr_path).find("Open: Job file does not exist"), std::string::npos);
}

TEST_F(CommandLineTest, SigtermStopsTheRunWithReports) {
  auto slow = Step("10", "30", "ok");
  auto follower = Step("20", "0", "ok");
  follower.wait = "10";
  WriteJob("job.xml", {slow, follower, Step("30", "0", "ok")});
  Program p = StartZeljob({dir_ / "job.xml"}, dir_);
  // Wait for line 30 to be finished, i.e. the run is under way and line 10 is running.
  for (int i = 0; i < 500; ++i) {
    if (test::ReadFile(p.stderr_path).find("line 30 finished OK") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(p.pid, SIGTERM);
  EXPECT_EQ(WaitExit(p), 2);
  const std::string err = test::ReadFile(p.stderr_path);
  EXPECT_NE(err.find("run stopped: stopped by SIGTERM"), std::string::npos) << err;
  EXPECT_NE(err.find("run result: Finished with fatal error"), std::string::npos) << err;
  EXPECT_EQ(err.find("line 20 started"), std::string::npos) << err;
  EXPECT_TRUE(test::FileExists(dir_ / "admin report.htm"));
  auto entries = log_.Drain();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0].find("8101"), std::string::npos);
  // Line 10's program is still running: the run leaves it alone, the test ends it.
  for (const auto& e : test::ReadTrace(dir_ / "trace.txt")) {
    // For a "sleeppid" entry the ns field carries a process id, not a time.
    if (e.what == "sleeppid" && e.name == "10") ::kill(static_cast<pid_t>(e.ns), SIGTERM);
  }
}

TEST_F(CommandLineTest, StandardErrorReaderGoingAwayDoesNotEndTheRun) {
  // The 0.2 s step makes the program write further messages when the reader has most likely gone.
  WriteJob("job.xml", {Step("10", "0.2", "ok"), Step("20", "0", "ok")});
  // "| true" closes the pipe at once; the run must still end normally with its reports.
  const std::string command = "ZELJOB_REGISTRY='" + std::string(ZELJOB_TEST_REGISTRY) +
                              "' ZELJOB_EVENTLOG_SOCKET='" + (dir_ / "log.sock") +
                              "' bash -c '\"$0\" \"$1\" 2>&1 >/dev/null | true; exit "
                              "${PIPESTATUS[0]}' '" +
                              ZELJOB_TEST_PROGRAM + "' '" + (dir_ / "job.xml") + "'";
  // In the command, 2>&1 comes before >/dev/null, so standard error goes into the pipe and
  // standard output is discarded. PIPESTATUS[0] is the status of zeljob, not of true; it exists in
  // bash but not in every sh, hence the explicit bash -c. The single quotes keep the outer shell
  // from expanding it.
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(test::FileExists(dir_ / "user report.htm"));
  EXPECT_EQ(log_.Drain().size(), 1u);
}

// Without a job file path the editor opens; without a display it cannot, and says so.
TEST_F(CommandLineTest, NoArgumentsIsNotARun) {
  // Arguments made only of blanks count as no path, just like an empty argument list.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"  ", " "}}) {
    Program p = StartZeljob(args, dir_);
    EXPECT_EQ(WaitExit(p), 1);
    EXPECT_NE(test::ReadFile(p.stderr_path).find("the editor needs a display"), std::string::npos);
    // Qt's offscreen platform needs no display server, so here the editor can open.
    Program editor = StartZeljob(args, dir_, {"QT_QPA_PLATFORM=offscreen"});
    ::usleep(1500 * 1000);
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child is still running; had the editor ended, its
    // pid would come back instead.
    EXPECT_EQ(::waitpid(editor.pid, &status, WNOHANG), 0) << "the editor window stays open";
    ::kill(editor.pid, SIGTERM);
    // Only reaps the process; its status after SIGTERM is not checked.
    WaitExit(editor);
  }
  EXPECT_TRUE(log_.Drain().empty());
}

}  // namespace
}  // namespace zeljob
