// The Slurm executor's own files and words, against a stand-in srun that runs the step here:
// the reason of a step that never ran goes into a new log file and never through a link, the
// line's end is told once with the executor's verdict, the step's standard error has a file of
// its own, and srun's file is kept until srun has been reaped.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/run_job.h"
#include "engine/slurm_executor.h"
#include "support/engine_test_support.h"
#include "support/wait_for.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;

// srun as far as a run uses it: the options up to "--", the step's standard error into the
// file of --error, then the program here. SRUN_STAND_IN_FATAL: srun cannot submit the step
// (nothing runs); SRUN_STAND_IN_LATE: after the program srun waits for that file to appear,
// then has its last word, and marks it with "<file>.done"; SRUN_STAND_IN_ARGV: its own argv goes
// into that file, one argument a line; SRUN_STAND_IN_JOB: the step is step 0 of that job, and
// srun's prolog runs.
constexpr const char* kStandIn = R"(#!/bin/sh
if [ -n "$SRUN_STAND_IN_ARGV" ]; then printf '%s\n' "$@" > "$SRUN_STAND_IN_ARGV"; fi
err= prolog=
while [ $# -gt 0 ]; do
  case $1 in
    --prolog=*) prolog=${1#--prolog=} ;;
    --error=*) err=$(printf '%s' "${1#--error=}" | sed 's/%%/%/g') ;;
    --) shift; break ;;
  esac
  shift
done
if [ -n "$SRUN_STAND_IN_FATAL" ]; then echo "srun: fatal: $SRUN_STAND_IN_FATAL" >&2; exit 1; fi
if [ -n "$SRUN_STAND_IN_JOB" ]; then SLURM_JOB_ID=$SRUN_STAND_IN_JOB SLURM_STEP_ID=0 "$prolog"; fi
if [ -n "$err" ]; then "$@" 2>"$err"; else "$@"; fi
rc=$?
if [ -n "$SRUN_STAND_IN_LATE" ]; then
  timeout 120 sh -c 'while [ ! -e "$1" ]; do sleep 0.05; done' - "$SRUN_STAND_IN_LATE"
  echo "srun: error: vm: task 0: Exited with exit code $rc" >&2
  : > "$SRUN_STAND_IN_LATE.done"
fi
exit $rc
)";

class SlurmFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_ / "bin");
    fs::create_directory(dir_ / "log");
    test::WriteFile(dir_ / "bin/srun", kStandIn, true);
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "/usr/bin:/bin";
    ::setenv("PATH", ((dir_ / "bin") + ":" + old_path_).c_str(), 1);
    ::setenv("ZELJOB_EXECUTOR", "slurm", 1);
    ::setenv("ZELJOB_REGISTRY", ZELJOB_TEST_REGISTRY, 1);
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    for (const char* name :
         {"ZELJOB_EXECUTOR", "ZELJOB_REGISTRY", "SRUN_STAND_IN_FATAL", "SRUN_STAND_IN_LATE",
          "SRUN_STAND_IN_ARGV", "SRUN_STAND_IN_JOB", "CREDENTIALS_DIRECTORY"})
      ::unsetenv(name);
  }

  // A "User Batchfile" line running `script` (written into the scratch folder).
  test::LineSpec Line(const std::string& nr, const std::string& script) {
    test::LineSpec l;
    l.nr = nr;
    l.own_batch_file = dir_ / ("step" + nr + ".sh");
    test::WriteFile(l.own_batch_file, "#!/bin/sh\n" + script, true);
    return l;
  }

  std::int16_t Run(const std::vector<test::LineSpec>& lines) {
    const JobLineTable table = test::MakeTable(lines);
    RunControl control;
    control.events = &events_;
    run_folder_ = dir_ / "log";
    return RunJob(
        test::JobOf(table, {"Slurm files", dir_ / "admin.htm", dir_ / "user.htm", run_folder_, ""}),
        run_folder_, control);
  }
  int Told(const std::string& event) const {
    return static_cast<int>(std::count(events_.log.begin(), events_.log.end(), event));
  }

  test::TempDir dir_;
  test::LogSocket log_{dir_ / "log.sock"};
  test::RecordingEvents events_;
  std::string run_folder_;
  std::string old_path_;
};

TEST_F(SlurmFilesTest, StepThatNeverRanFailsOnceAndItsReasonNeverGoesThroughALink) {
  ::setenv("SRUN_STAND_IN_FATAL", "Could not establish a configuration source", 1);
  // Line 10's log file name is a dangling link to where a new file would do harm.
  test::LineSpec linked = Line("10", "exit 0\n");
  linked.int_log_file = dir_ / "linked.log";
  fs::create_symlink(dir_ / "nologin", linked.int_log_file);
  test::LineSpec plain = Line("20", "exit 0\n");
  plain.int_log_file = dir_ / "plain.log";
  EXPECT_EQ(Run({linked, plain}), 1);
  for (const char* nr : {"10", "20"}) {
    EXPECT_EQ(Told(std::string("failed ") + nr), 1) << nr;
    EXPECT_EQ(Told(std::string("ok ") + nr), 0) << nr;
  }
  EXPECT_TRUE(fs::is_symlink(linked.int_log_file));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "nologin")));
  const std::string log = test::ReadFile(plain.int_log_file);
  EXPECT_NE(log.find("srun said:\r\nsrun: fatal: Could not establish a configuration source"),
            std::string::npos)
      << log;
}

// srun's argv names the node's helper and the placeholder, never the value; the helper puts the
// value in place, and one that cannot execute the program makes the line fail with its reason.
TEST_F(SlurmFilesTest, SecretsGoThroughTheStepsEnvironmentNotSrunsArgv) {
  const std::string creds = dir_ / "credentials";
  fs::create_directory(creds);
  fs::permissions(creds, fs::perms::owner_all);
  test::WriteFile(creds + "/db", "Pw9-STAND-IN-value\n");
  fs::permissions(creds + "/db", fs::perms::owner_read | fs::perms::owner_write);
  ::setenv("CREDENTIALS_DIRECTORY", creds.c_str(), 1);
  ::setenv("SRUN_STAND_IN_ARGV", (dir_ / "srun_argv.txt").c_str(), 1);
  test::LineSpec line = Line("10", "[ \"$1\" = Pw9-STAND-IN-value ]\n");
  line.options = "${secret:db}";
  EXPECT_EQ(Run({line}), 0);
  EXPECT_EQ(Told("ok 10"), 1);
  const std::string argv = test::ReadFile(dir_ / "srun_argv.txt");
  EXPECT_EQ(argv.find("Pw9-STAND-IN-value"), std::string::npos) << argv;
  EXPECT_NE(argv.find("--\n" + std::string(ZELJOB_TEST_TOOLS_DIR) + "/zeljob-secret-exec\n" +
                      line.own_batch_file + "\n${secret:db}\n"),
            std::string::npos)
      << argv;

  test::LineSpec missing;
  missing.nr = "20";
  missing.own_batch_file = dir_ / "no such program";
  missing.options = "${secret:db}";
  EXPECT_EQ(Run({missing}), 1);
  EXPECT_EQ(Told("failed 20"), 1);
  const std::string step_error = test::ReadFile(test::FindInFolder(run_folder_, "_20_stderr.txt"));
  EXPECT_TRUE(StepDidNotRunProgram(step_error)) << step_error;
}

TEST_F(SlurmFilesTest, ProgramsOwnStandardErrorIsNoWordOfSrun) {
  test::LineSpec line = Line("10", "echo 'srun: error: a line of the program itself' >&2\n");
  EXPECT_EQ(Run({line}), 0);
  EXPECT_EQ(Told("ok 10"), 1);
  EXPECT_EQ(Told("failed 10"), 0);
  EXPECT_EQ(test::ReadFile(test::FindInFolder(run_folder_, "_10_stderr.txt")),
            "srun: error: a line of the program itself\n");
  // srun itself said nothing, and it has been reaped: no empty file of it stays.
  EXPECT_EQ(test::FindInFolder(run_folder_, "_10_srun.txt"), "");
}

TEST_F(SlurmFilesTest, SrunsFileIsKeptUntilSrunHasBeenReaped) {
  const std::string go = dir_ / "go";
  ::setenv("SRUN_STAND_IN_LATE", go.c_str(), 1);
  // The line ends through its status file while srun goes on.
  test::LineSpec line = Line("10", "echo ok > \"$1\"\n");
  line.int_err_file = dir_ / "status10.txt";
  line.options = line.int_err_file;
  EXPECT_EQ(Run({line}), 0);
  EXPECT_EQ(Told("ok 10"), 1);
  test::WriteFile(go, "");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!test::FileExists(go + ".done") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(test::FileExists(go + ".done"));
  const std::string srun_file = test::FindInFolder(run_folder_, "_10_srun.txt");
  ASSERT_NE(srun_file, "");
  EXPECT_EQ(test::ReadFile(srun_file), "srun: error: vm: task 0: Exited with exit code 0\n");
}

// Noting that a line's srun has ended, for its accounting, leaves the end for the scheduler to
// see: the process is then ended for it too, never unknown (which would count as running).
TEST_F(SlurmFilesTest, AnSrunSeenToEndForItsAccountingStaysEndedForTheRun) {
  ::setenv("SRUN_STAND_IN_JOB", "4711", 1);
  fs::create_directory(run_folder_ = dir_ / "log/run");
  run_folder_ += "/";
  ExecutorSetting setting;
  setting.kind = ExecutorKind::kSlurm;
  setting.tools_folder = std::string(ZELJOB_TEST_TOOLS_DIR) + "/";
  SlurmExecutor executor(setting, "TarkJob~1", run_folder_);
  LineRun line;
  line.spec.number = 10;
  // It runs after the prolog has left the ids.
  line.spec.program = Line("10", "touch '" + run_folder_ + "seen'\n").own_batch_file;
  StartFailure failure;
  const ProcessHandle handle = executor.Start(line, {"TarkJob~1", run_folder_, 10, 1}, failure);
  ASSERT_NE(handle, 0) << failure.text;
  const std::string ids = SlurmIdsFileOf(run_folder_, "TarkJob~1", 10);
  std::vector<AccountedLine> known;
  std::string missing;
  EXPECT_TRUE(test::WaitFor([&] {
    executor.TakeStepEnds(known, missing, false);
    return test::FileExists(ids) == false && test::FileExists(run_folder_ + "seen");
  }));
  EXPECT_FALSE(executor.StillRunning(handle));
}

}  // namespace
}  // namespace zeljob
