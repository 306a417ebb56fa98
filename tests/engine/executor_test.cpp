// The executor setting (registry value and ZELJOB_EXECUTOR), the srun argv of a job line, srun's
// words and the step's, and a run rejected for a bad setting: real registry files, a real run,
// the log entry on a socket.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "engine/run_job.h"
#include "engine/slurm_executor.h"
#include "support/engine_test_support.h"

namespace zeljob {
namespace {

// The build's registry file (tools folder) with an optional Cluster key of the case's own.
std::string WriteRegistry(const test::TempDir& dir, const std::string& cluster_values) {
  std::string text = test::ReadFile(ZELJOB_TEST_REGISTRY);
  if (!cluster_values.empty())
    text += "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Cluster]\n" + cluster_values;
  const std::string path = dir / "registry.reg";
  test::WriteFile(path, text);
  return path;
}

class ExecutorSettingTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ::unsetenv("ZELJOB_REGISTRY");
    ::unsetenv("ZELJOB_EXECUTOR");
  }
  void Use(const std::string& cluster_values, const std::optional<std::string>& env) {
    ::setenv("ZELJOB_REGISTRY", WriteRegistry(dir_, cluster_values).c_str(), 1);
    if (env)
      ::setenv("ZELJOB_EXECUTOR", env->c_str(), 1);
    else
      ::unsetenv("ZELJOB_EXECUTOR");
  }
  test::TempDir dir_;
};

TEST_F(ExecutorSettingTest, RegistryValueAndEnvironmentOverride) {
  struct Case {
    const char* name;
    std::string cluster_values;  // empty: no Cluster key at all
    std::optional<std::string> env;
    bool ok;
    ExecutorKind kind;
    std::string srun_arguments;
    std::string reason_part;
  } cases[] = {
      {"missing key", "", std::nullopt, true, ExecutorKind::kLocal, "", ""},
      {"key without Executor", "\"SrunArguments\"=\"--time=1\"\n", std::nullopt, true,
       ExecutorKind::kLocal, "--time=1", ""},
      {"local", "\"Executor\"=\"local\"\n", std::nullopt, true, ExecutorKind::kLocal, "", ""},
      {"slurm with arguments",
       "\"Executor\"=\"slurm\"\n\"SrunArguments\"=\"--partition=etl --time=04:00:00\"\n",
       std::nullopt, true, ExecutorKind::kSlurm, "--partition=etl --time=04:00:00", ""},
      {"environment slurm over registry local", "\"Executor\"=\"local\"\n", "slurm", true,
       ExecutorKind::kSlurm, "", ""},
      {"environment local over registry slurm", "\"Executor\"=\"slurm\"\n", "local", true,
       ExecutorKind::kLocal, "", ""},
      {"environment local over a bad registry value", "\"Executor\"=\"cloud\"\n", "local", true,
       ExecutorKind::kLocal, "", ""},
      {"empty environment leaves the registry", "\"Executor\"=\"slurm\"\n", "", true,
       ExecutorKind::kSlurm, "", ""},
      {"bad registry value", "\"Executor\"=\"Slurm\"\n", std::nullopt, false, ExecutorKind::kLocal,
       "", "\"Slurm\" of the registry value"},
      {"bad environment value", "\"Executor\"=\"local\"\n", "pbs", false, ExecutorKind::kLocal, "",
       "\"pbs\" of the environment variable ZELJOB_EXECUTOR"},
      {"a DWORD is no executor name", "\"Executor\"=dword:00000001\n", std::nullopt, false,
       ExecutorKind::kLocal, "", "\"&h1\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use(c.cluster_values, c.env);
    ExecutorSetting setting;
    std::string reason;
    EXPECT_EQ(ReadExecutorSetting(RegistrySnapshot::Take(), setting, reason), c.ok);
    if (c.ok) {
      EXPECT_EQ(setting.kind, c.kind);
      EXPECT_EQ(setting.srun_arguments, c.srun_arguments);
      EXPECT_EQ(reason, "");
    } else {
      EXPECT_NE(reason.find(c.reason_part), std::string::npos) << reason;
      EXPECT_NE(reason.find("is neither \"local\" nor \"slurm\""), std::string::npos) << reason;
    }
  }
}

TEST_F(ExecutorSettingTest, StatusFileGraceIsWholeSecondsUpToAnHour) {
  struct Case {
    std::string value;           // the registry value's line; empty: none
    std::optional<int> seconds;  // nothing: refused
  } cases[] = {
      {"", 30},
      {"\"StatusFileGrace\"=\"\"\n", 30},
      {"\"StatusFileGrace\"=\"0\"\n", 0},
      {"\"StatusFileGrace\"=\" 120 \"\n", 120},
      {"\"StatusFileGrace\"=\"3600\"\n", 3600},
      {"\"StatusFileGrace\"=dword:0000003c\n", 60},
      {"\"StatusFileGrace\"=\"3601\"\n", std::nullopt},
      {"\"StatusFileGrace\"=dword:00000e11\n", std::nullopt},
      {"\"StatusFileGrace\"=\"-1\"\n", std::nullopt},
      {"\"StatusFileGrace\"=\"2.5\"\n", std::nullopt},
      {"\"StatusFileGrace\"=\"30s\"\n", std::nullopt},
      {"\"StatusFileGrace\"=\"99999999999999999999999\"\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The value counts for a local run too: a bad one is refused wherever the lines run.
    Use("\"Executor\"=\"local\"\n" + c.value, std::nullopt);
    ExecutorSetting setting;
    std::string reason;
    EXPECT_EQ(ReadExecutorSetting(RegistrySnapshot::Take(), setting, reason),
              c.seconds.has_value());
    if (c.seconds) {
      EXPECT_EQ(setting.status_file_grace, *c.seconds);
    } else {
      EXPECT_NE(reason.find("of the registry value "
                            "HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Cluster\\StatusFileGrace is "
                            "not a whole number of seconds from 0 to 3600"),
                std::string::npos)
          << reason;
    }
  }
}

TEST(SrunOutputTest, TellsWhetherTheProgramRan) {
  struct Case {
    const char* output;
    bool not_run;
  } cases[] = {
      {"", false},
      {"rows loaded\n", false},
      {"srun: error: vm: task 0: Exited with exit code 3\n", false},
      {"srun: error: node-7: tasks 0-3: Killed\n", false},
      {"srun: error: Unable to allocate resources: Unable to contact slurm controller (connect "
       "failure)\n",
       true},
      {"srun: error: invalid partition specified: nosuch\nsrun: error: Unable to allocate "
       "resources: Invalid partition name specified\n",
       true},
      {"srun: fatal: Could not establish a configuration source\n", true},
  };
  for (const Case& c : cases) EXPECT_EQ(SrunDidNotRunProgram(c.output), c.not_run) << c.output;
  // The step's standard error: slurmstepd's word comes before anything of the program, and
  // what the program writes there is never taken for srun's.
  const Case step_cases[] = {
      {"", false},
      {"slurmstepd-vm: error: execve(): /x/no such prog: No such file or directory\n", true},
      {"slurmstepd: error: execve(): /x/prog: Permission denied\n", true},
      {"srun: error: Unable to allocate resources: a line of the program\n", false},
      {"srun: fatal: a line of the program\n", false},
      {"rows loaded\nslurmstepd-vm: error: execve(): written by the program\n", false},
  };
  for (const Case& c : step_cases) EXPECT_EQ(StepDidNotRunProgram(c.output), c.not_run) << c.output;
}

// Only srun's own line naming a per-user limit on submitted jobs is a refusal to wait out; other
// policy refusals (too long, too big) stay failures.
TEST(SrunOutputTest, ARefusalForAPerUserSubmitLimitIsToldApart) {
  const std::string generic =
      "srun: error: Unable to allocate resources: Job violates accounting/QOS policy (job submit "
      "limit, user's size and/or time limits)\n";
  const struct {
    std::string output;
    const char* limit;
  } cases[] = {
      {"srun: error: AssocMaxSubmitJobLimit\n" + generic, "AssocMaxSubmitJobLimit"},
      {"srun: error: QOSMaxSubmitJobPerUserLimit\r\n" + generic, "QOSMaxSubmitJobPerUserLimit"},
      {"srun: error: QOSMaxWallDurationPerJobLimit\n" + generic, ""},
      {generic, ""},
      {"srun: error: AssocMaxSubmitJobLimit reached, says the program\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SrunSubmitLimit(c.output), c.limit) << c.output;
}

TEST(SrunArgvTest, StepErrorFileIsAPatternWithoutReplacements) {
  EXPECT_EQ(SrunFilePattern("/runs/100%_done/TarkJob~1_10_stderr.txt"),
            "/runs/100%%_done/TarkJob~1_10_stderr.txt");
  EXPECT_EQ(SrunFilePattern("/runs/%j\\x"), "/runs/%j\\x");  // a backslash turns them off
  EXPECT_EQ(SrunArgv("TarkJob~1_10", "/here", "/runs/%x.txt", {"--partition=etl"}, {"prog", "a b"}),
            (std::vector<std::string>{"srun", "--job-name=TarkJob~1_10", "--chdir=/here",
                                      "--input=none", "--quiet", "--error=/runs/%%x.txt",
                                      "--partition=etl", "--", "prog", "a b"}));
}

// A bad setting rejects the whole run like a job that cannot be prepared: nothing starts, the
// report names the reason, the result is fatal and the log entry has event 8101.
TEST_F(ExecutorSettingTest, BadSettingRejectsTheRun) {
  Use("\"Executor\"=\"local\"\n", "clusterX");
  test::LogSocket log(dir_ / "log.sock");
  const std::string step = test::WriteStepScript(dir_);
  std::filesystem::create_directory(dir_ / "log");
  test::LineSpec line;
  line.nr = "10";
  line.own_batch_file = step;
  line.options = (dir_ / "trace.txt") + " 10 0 - ok";
  JobLineTable table = test::MakeTable({line});
  test::RecordingEvents events;
  RunControl control;
  control.events = &events;
  std::string run_folder = dir_ / "log";
  EXPECT_EQ(
      RunJob(test::JobOf(table, {"Nightly", dir_ / "admin.htm", dir_ / "user.htm", run_folder, ""}),
             run_folder, control),
      2);
  EXPECT_FALSE(test::FileExists(dir_ / "trace.txt"));  // the step never ran
  const std::string reason =
      "The job cannot be run: the executor \"clusterX\" of the environment variable "
      "ZELJOB_EXECUTOR is neither \"local\" nor \"slurm\"";
  ASSERT_FALSE(events.log.empty());
  EXPECT_EQ(events.log.front(), "rejected " + reason);
  const auto admin = test::ReadReportInput(test::FindInFolder(run_folder, "_RepDef.txt"));
  EXPECT_NE(std::find(admin.begin(), admin.end(), reason + "  :  FAILED"), admin.end());
  auto entries = log.Drain();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0].find("8101"), std::string::npos) << entries[0];
  EXPECT_NE(entries[0].find("Finished with fatal error"), std::string::npos) << entries[0];
}

}  // namespace
}  // namespace zeljob
