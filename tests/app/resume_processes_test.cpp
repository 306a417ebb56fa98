// What --resume waits for and who may resume at once, through the program: only the record's
// own user's processes that started after that run began keep it waiting; a line's process
// group that a crash left running is waited for, whatever the line's type; and of resumes of
// one record started together only one runs.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/run_record.h"
#include "platform/process_probe.h"
#include "support/resume_fixture.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOther = 64123;  // no account has it

class ResumeProcessesTest : public ResumeTest {
 protected:
  void TearDown() override {
    for (const pid_t pid : started_) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

  // `sh -c 'sleep 120; :' sh <argument>` as `uid` (root: this test's user), in a process group
  // of its own that is ended at the end.
  pid_t StartDecoy(uid_t uid, const std::string& argument) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      if (::setpgid(0, 0) != 0 || null < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0) _exit(89);
      if (uid != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0))
        _exit(90);
      ::execl("/bin/sh", "sh", "-c", "sleep 120; :", "sh", argument.c_str(), nullptr);
      _exit(91);
    }
    started_.push_back(pid);
    // Its argv names the argument once it runs the shell.
    EXPECT_TRUE(test::WaitFor([&] {
      return test::ReadFile("/proc/" + std::to_string(pid) + "/cmdline").find(argument) !=
             std::string::npos;
    }));
    return pid;
  }

  // The record's line `number` as the record says it now; number 0 while there is none.
  static RecordLine LineNow(const std::string& record, std::int32_t number) {
    RunRecord r;
    std::string why;
    if (ParseRunRecord(test::ReadFile(record), r, why)) {
      for (const RecordLine& l : r.lines) {
        if (l.number == number) return l;
      }
    }
    return RecordLine{};
  }

  // Starts `job` and kills it (SIGKILL) once its record shows line `number` running with its
  // process group; the record of that run.
  std::string StartAndKillWhileRunning(const std::string& job, std::int32_t number) {
    Program p = StartZeljob({job}, dir_);
    std::string record;
    EXPECT_TRUE(test::WaitFor([&] {
      if (Records().empty()) return false;
      record = *Records().begin();
      const RecordLine l = LineNow(record, number);
      return l.state == LineState::Running && l.pgid > 0;
    })) << test::ReadFile(p.stderr_path);
    ::kill(p.pid, SIGKILL);
    EXPECT_EQ(WaitExit(p), 128 + SIGKILL);
    return record;
  }

  std::vector<pid_t> started_;
};

// A run killed while line 20's tool runs; the tool ends by itself, failed. Then processes that
// name its status file as the tool did: another user's, and root's from before the run began
// (the record's start is moved past it). Neither keeps the resume waiting, which runs the line
// again; before, each did for as long as it ran.
TEST_F(ResumeProcessesTest, ProcessesOfOthersOrFromBeforeTheRunAreNotWaitedFor) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs root";
  fs::permissions(dir_.path(), fs::perms(0711));
  const std::string job =
      WriteJob("left.xml", {Tool("20", "Stage Loader", 1500, Counter("20"), "failure")});
  const std::string record = StartAndKillWhileRunning(job, 20);
  const RecordLine line = LineNow(record, 20);
  ASSERT_FALSE(line.status_file.empty());
  // The killed run's tool ends by itself, and its group with it.
  ASSERT_TRUE(test::WaitFor([&] {
    return ProcessesWithArgument([&](std::string_view a) { return a == line.status_file; }).empty();
  }));
  struct Case {
    const char* what;
    uid_t uid;
    bool run_begins_later;
  };
  const std::vector<Case> cases = {{"another user's", kOther, false},
                                   {"root's, from before the run", 0, true}};
  int runs = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t decoy = StartDecoy(c.uid, line.status_file);
    if (c.run_begins_later) {
      RunRecord r;
      std::string why;
      ASSERT_TRUE(ParseRunRecord(test::ReadFile(record), r, why)) << why;
      r.pid_start = ProcessStartTicks(decoy).value_or(0) + 1;
      test::WriteFile(record, RunRecordText(r));
    }
    Program p = StartZeljob({"--resume", record}, dir_);
    const test::Outcome end = test::WaitExitWithin(p, 60, 1 << 20);
    EXPECT_TRUE(end.ended);
    EXPECT_EQ(end.exit_status, 1) << test::ReadFile(p.stderr_path);
    EXPECT_EQ(test::ReadFile(p.stderr_path).find("still runs"), std::string::npos)
        << test::ReadFile(p.stderr_path);
    EXPECT_EQ(Runs("20"), ++runs);
    EXPECT_TRUE(ProcessStartTicks(decoy));  // it was there all along
  }
}

// A run killed (SIGKILL) while its User Batchfile line runs: the line's program goes on as an
// orphan. The resume names its process group and waits for it; only then is the line started
// again. Before, the second start came beside the orphan, which was still at work.
TEST_F(ResumeProcessesTest, AUserBatchfileLineLeftRunningByACrashIsWaitedFor) {
  // Nothing in its arguments names a file of the run: only its process group can be found.
  const std::string script = dir_ / "batch.sh";
  const std::string trace = dir_ / "trace.txt";
  test::WriteFile(script,
                  "#!/bin/sh\necho \"start 10 $(date +%s%N)\" >> '" + trace +
                      "'\nsleep 3\necho \"end 10 $(date +%s%N)\" >> '" + trace + "'\n",
                  true);
  LineSpec batch;
  batch.nr = "10";
  batch.own_batch_file = script;
  const std::string job = WriteJob("batch.xml", {batch});
  const std::string record = StartAndKillWhileRunning(job, 10);
  const RecordLine line = LineNow(record, 10);
  Program p = StartZeljob({"--resume", record}, dir_);
  EXPECT_EQ(WaitExit(p), 0) << test::ReadFile(p.stderr_path);
  const std::string err = test::ReadFile(p.stderr_path);
  EXPECT_NE(err.find("line 10: its program from the resumed run still runs (process group " +
                     std::to_string(line.pgid) + ")"),
            std::string::npos)
      << err;
  const std::vector<test::TraceEntry> times = test::ReadTrace(trace);
  ASSERT_EQ(test::TraceCount(times, "start", "10"), 2);
  ASSERT_EQ(test::TraceCount(times, "end", "10"), 2);
  EXPECT_GT(test::TraceTime(times, "start", "10", 1), test::TraceTime(times, "end", "10", 0));
}

// Several resumes of one failed run started at once: one takes the record's lock and runs the
// mended line, which waits for a gate; every other one is refused with exit status 2 naming
// that one's pid. Before, each of them ran the line. Then a link planted as the lock file is
// not followed.
TEST_F(ResumeProcessesTest, OfResumesOfOneRecordStartedAtOnceOnlyOneRuns) {
  const std::string job =
      WriteJob("once.xml", {Tool("10", "Stage Loader", 20, Counter("10"), "failure")});
  ASSERT_EQ(Run({job}), 1);
  const std::string record = *Records().begin();
  const std::string gate = dir_ / "gate";
  const std::string script = dir_ / "gated.sh";
  test::WriteFile(script,
                  "#!/bin/sh\necho run >> '" + (dir_ / "gated_runs") + "'\ni=0\nwhile [ ! -e '" +
                      gate + "' ] && [ $i -lt 2400 ]; do sleep 0.05; i=$((i+1)); done\n",
                  true);
  LineSpec gated;
  gated.nr = "10";
  gated.own_batch_file = script;
  WriteJob("once.xml", {gated});
  std::vector<Program> resumes;
  // Each its own standard error: texts written at once into one file would write over each other.
  for (int i = 0; i < 6; ++i)
    resumes.push_back(test::StartZeljobWritingTo(dir_ / ("stderr" + std::to_string(i) + ".txt"),
                                                 {"--resume", record}, dir_));
  std::map<pid_t, int> exits;
  EXPECT_TRUE(test::WaitFor(
      [&] {
        for (const Program& p : resumes) {
          int status = 0;
          if (exits.count(p.pid) == 0 && ::waitpid(p.pid, &status, WNOHANG) == p.pid)
            exits[p.pid] = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return exits.size() == resumes.size() - 1;
      },
      std::chrono::seconds(60)));
  pid_t holder = 0;
  for (const Program& p : resumes) {
    if (exits.count(p.pid) == 0) holder = p.pid;
  }
  ASSERT_NE(holder, 0);
  for (const Program& p : resumes) {
    if (p.pid == holder) continue;
    EXPECT_EQ(exits[p.pid], 2);
    const std::string err = test::ReadFile(p.stderr_path);
    EXPECT_NE(err.find("the run cannot be resumed: the run "), std::string::npos) << err;
    EXPECT_NE(err.find("another resume of it is going on (pid " + std::to_string(holder) + ")"),
              std::string::npos)
        << err;
  }
  test::WriteFile(gate, "");
  for (const Program& p : resumes) {
    if (p.pid == holder) {
      EXPECT_EQ(WaitExit(p), 0) << test::ReadFile(p.stderr_path);
    }
  }
  EXPECT_EQ(test::ReadFile(dir_ / "gated_runs"), "run\n");

  const std::string lock =
      fs::path(record).parent_path() / ("." + fs::path(record).filename().string() + ".lock");
  ASSERT_TRUE(fs::is_regular_file(lock));
  fs::remove(lock);
  fs::create_symlink(dir_ / "target", lock);
  Program linked = StartZeljob({"--resume", record}, dir_);
  EXPECT_EQ(WaitExit(linked), 2);
  EXPECT_NE(test::ReadFile(linked.stderr_path)
                .find("the lock file " + lock + " cannot be opened: it is a symbolic link"),
            std::string::npos)
      << test::ReadFile(linked.stderr_path);
  EXPECT_FALSE(fs::exists(dir_ / "target"));
  EXPECT_EQ(test::ReadFile(dir_ / "gated_runs"), "run\n");
}

}  // namespace
}  // namespace zeljob
