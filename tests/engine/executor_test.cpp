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
#include "support/fake_executor.h"

namespace zeljob {
namespace {

// The build's registry file (tools folder) with an optional Cluster key of the case's own.
std::string WriteRegistry(const test::TempDir& dir, const std::string& cluster_values) {
  // The build's file is read and its text copied, so a case can add its own key without changing
  // the file that other tests use.
  std::string text = test::ReadFile(ZELJOB_TEST_REGISTRY);
  // With no values the key itself is left out, which is a different case from a key that is there
  // but has no Executor value. The added text begins with a newline, so the key starts on a line
  // of its own however the build's file ends.
  if (!cluster_values.empty())
    text += "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Cluster]\n" + cluster_values;
  // The name is the same for every call, so in a loop each case replaces the registry file of the
  // one before.
  const std::string path = dir / "registry.reg";
  test::WriteFile(path, text);
  return path;
}

// The settings under test are read from the environment and from a registry file that the
// environment names. Both belong to the whole process, so each test sets them through Use, and
// TearDown takes them away again.
class ExecutorSettingTest : public ::testing::Test {
 protected:
  // TearDown also runs when an assertion ended the test early, so a failing test does not pass its
  // settings on to the next one. The variables are removed, not put back to what they were before.
  void TearDown() override {
    ::unsetenv("ZELJOB_REGISTRY");
    ::unsetenv("ZELJOB_EXECUTOR");
    for (const char* name : kAllocationNames) ::unsetenv(name);
  }
  // Every allocation variable that a test of this fixture sets has to be in this list, or it would
  // still be there for the tests that follow.
  static constexpr const char* kAllocationNames[] = {
      "SLURM_JOB_ID", "SLURM_JOBID", "SLURM_JOB_CPUS_PER_NODE", "SLURM_CPUS_ON_NODE"};
  void Use(const std::string& cluster_values, const std::optional<std::string>& env) {
    ::setenv("ZELJOB_REGISTRY", WriteRegistry(dir_, cluster_values).c_str(), 1);
    // No value and an empty value are kept apart: the first removes the variable, the second sets
    // it to empty text, and the tests need both.
    if (env)
      ::setenv("ZELJOB_EXECUTOR", env->c_str(), 1);
    else
      ::unsetenv("ZELJOB_EXECUTOR");
  }
  // Each test gets a new folder, and it lives as long as the fixture, so the registry file is
  // there whenever the setting is read.
  test::TempDir dir_;
};

TEST_F(ExecutorSettingTest, RegistryValueAndEnvironmentOverride) {
  // For a refused setting only the reason is compared; the kind given in those cases is a filler.
  // A job_id of null removes SLURM_JOB_ID, while "" sets it empty, and the reader must treat both
  // as running outside an allocation.
  struct Case {
    const char* name;
    std::string cluster_values;  // empty: no Cluster key at all
    std::optional<std::string> env;
    bool ok;
    ExecutorKind kind;
    std::string srun_arguments;
    std::string reason_part;
    const char* job_id = nullptr;  // SLURM_JOB_ID: the run is inside that allocation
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
      {"steps inside an allocation", "\"Executor\"=\"slurm-steps\"\n", std::nullopt, true,
       ExecutorKind::kSlurmSteps, "", "", "4711"},
      {"steps from the environment inside an allocation", "", "slurm-steps", true,
       ExecutorKind::kSlurmSteps, "", "", "4711"},
      {"steps outside any allocation", "\"Executor\"=\"slurm-steps\"\n", std::nullopt, false,
       ExecutorKind::kLocal, "", "runs in none (SLURM_JOB_ID is not set"},
      {"an empty job id is no allocation", "", "slurm-steps", false, ExecutorKind::kLocal, "",
       "runs in none", ""},
      {"job per line inside an allocation", "\"Executor\"=\"slurm\"\n", std::nullopt, true,
       ExecutorKind::kSlurm, "", "", "4711"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This has to come before the snapshot below, since the snapshot can hold only what the
    // registry file and the environment say when it is taken.
    Use(c.cluster_values, c.env);
    if (c.job_id != nullptr)
      ::setenv("SLURM_JOB_ID", c.job_id, 1);
    else
      ::unsetenv("SLURM_JOB_ID");
    ExecutorSetting setting;
    std::string reason;
    // The environment comes first: with "local" there, the bad "cloud" in the registry is not even
    // complained about. Names have to match exactly, so "Slurm" is refused, and a DWORD of 1
    // arrives as the text "&h1", which is no name either.
    EXPECT_EQ(ReadExecutorSetting(RegistrySnapshot::Take(), setting, reason), c.ok);
    if (c.ok) {
      EXPECT_EQ(setting.kind, c.kind);
      EXPECT_EQ(setting.srun_arguments, c.srun_arguments);
      // A setting that is accepted leaves the reason empty.
      EXPECT_EQ(reason, "");
      // The name given back is the same word that the registry and the environment take.
      EXPECT_EQ(setting.Name(), c.kind == ExecutorKind::kSlurmSteps ? "slurm-steps"
                                : c.kind == ExecutorKind::kSlurm    ? "slurm"
                                                                    : "local");
    } else {
      EXPECT_NE(reason.find(c.reason_part), std::string::npos) << reason;
    }
  }
}

TEST(SlurmAllocationTest, CpusPerNodeAndLinesAtOnce) {
  // A count is a number of CPUs with an optional "(xN)" for N nodes alike, so "4(x2),2" stands for
  // three nodes. Reading is all or nothing: one bad part, even just the empty one after the comma
  // in "4,", gives no list at all instead of a shorter one.
  struct Case {
    const char* text;
    std::optional<std::vector<int>> cpus;
  } cases[] = {
      {"4", std::vector<int>{4}},
      {"4(x2),2", std::vector<int>{4, 4, 2}},
      {"2,8(x1),1(x3)", std::vector<int>{2, 8, 1, 1, 1}},
      {"", std::nullopt},
      {"4(2)", std::nullopt},
      {"4(x0)", std::nullopt},
      {"4(x2", std::nullopt},
      {"0", std::nullopt},
      {"4,", std::nullopt},
      {"x", std::nullopt},
      {"-3", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseCpusPerNode(c.text), c.cpus) << c.text;

  // A step keeps to one node: a node's CPUs left over for a line are no place.
  SlurmAllocation allocation;
  allocation.node_cpus = {4, 4, 3};
  EXPECT_EQ(allocation.LinesAtOnce(1), 11);
  EXPECT_EQ(allocation.LinesAtOnce(2), 5);
  EXPECT_EQ(allocation.LinesAtOnce(8), 1);  // more than any node has: still one at a time
  // With no nodes known there is no answer, which is not the same as one line at a time: the
  // caller then has no cap to set.
  EXPECT_EQ(SlurmAllocation{}.LinesAtOnce(1), std::nullopt);

  // The option may be written long or short, and its value may be joined on or stand as the next
  // argument. A value that is no number gives nothing, and so does a -c behind "--", where srun's
  // own options have ended.
  struct CpuCase {
    std::vector<std::string> arguments;
    std::optional<int> cpus;
  } cpu_cases[] = {
      {{}, std::nullopt},
      {{"--partition=etl", "--time=1"}, std::nullopt},
      {{"--cpus-per-task=4"}, 4},
      {{"-c", "3"}, 3},
      {{"-c2"}, 2},
      {{"--cpus-per-task", "6", "--mem=1G"}, 6},
      {{"-c", "2", "--cpus-per-task=5"}, 5},  // the last one holds, as for srun
      {{"--cpus-per-task=many"}, std::nullopt},
      {{"--", "-c", "9"}, std::nullopt},
  };
  for (const CpuCase& c : cpu_cases)
    EXPECT_EQ(CpusPerTaskOf(c.arguments), c.cpus) << ::testing::PrintToString(c.arguments);
}

TEST(SlurmAllocationTest, JobPerLineLeavesTheAllocationsVariablesOut) {
  // Variables that describe the surrounding allocation are dropped, so that srun asks for a job of
  // its own. They go by name and not by how the name begins: SLURM_JOB_IDX stays although
  // SLURM_JOB_ID goes, and SLURM_CONF and SLURM_PARTITION stay as well. The order of the rest is
  // kept.
  EXPECT_EQ(WithoutAllocationVariables({"SLURM_JOB_ID=12", "SLURM_JOBID=12", "SLURM_NTASKS=4",
                                        "SLURM_MEM_PER_NODE=1000", "SLURM_STEP_ID=0",
                                        "SLURM_CONF=/c/slurm.conf", "SLURM_PARTITION=etl",
                                        "SLURM_JOB_IDX=1", "PATH=/bin", "ZELJOB_LINE=10"}),
            (std::vector<std::string>{"SLURM_CONF=/c/slurm.conf", "SLURM_PARTITION=etl",
                                      "SLURM_JOB_IDX=1", "PATH=/bin", "ZELJOB_LINE=10"}));
}

TEST_F(ExecutorSettingTest, StatusFileGraceIsWholeSecondsUpToAnHour) {
  // No value and an empty value both give the default of 30 seconds. Both ends of the range are
  // allowed, 0 and 3600. A DWORD is read as hexadecimal: 3c is 3 * 16 + 12 = 60, and e11 is 3601,
  // one second too many. A fraction, a unit or a number too long for an int is refused, not cut
  // down to something that fits.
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
    // A new setting for each case, so a grace time read earlier cannot make a later case pass.
    ExecutorSetting setting;
    std::string reason;
    EXPECT_EQ(ReadExecutorSetting(RegistrySnapshot::Take(), setting, reason),
              c.seconds.has_value());
    if (c.seconds) {
      EXPECT_EQ(setting.status_file_grace, *c.seconds);
    } else {
      // The reason has to name the full path of the value and the allowed range, as the reader of
      // the report has nothing else to find the wrong entry by.
      EXPECT_NE(reason.find("of the registry value "
                            "HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Cluster\\StatusFileGrace is "
                            "not a whole number of seconds from 0 to 3600"),
                std::string::npos)
          << reason;
    }
  }
}

// A text typed to look like a DWORD but holding no hex number is told as any other bad value.
TEST_F(ExecutorSettingTest, AStatusFileGraceTypedAsABrokenDwordIsRefused) {
  // The three texts begin like a DWORD and then go wrong in different ways: letters that are not
  // hex digits, no digits at all, and more digits than a number can hold. Each has to end in a
  // refusal with a reason, not in an exception from the conversion.
  for (const char* value : {"&hZZ", "&h", "&h99999999999999999999"}) {
    SCOPED_TRACE(value);
    Use(std::string("\"Executor\"=\"local\"\n\"StatusFileGrace\"=\"") + value + "\"\n",
        std::nullopt);
    ExecutorSetting setting;
    std::string reason;
    EXPECT_FALSE(ReadExecutorSetting(RegistrySnapshot::Take(), setting, reason));
    // The value is told just as it was typed, so that it can be found again in the registry.
    EXPECT_NE(reason.find(std::string("the value \"") + value + "\" of the registry value"),
              std::string::npos)
        << reason;
  }
}

TEST(SrunOutputTest, TellsWhetherTheProgramRan) {
  // That a line comes from srun is not enough. "Exited with exit code 3" and "Killed" are srun's
  // words about a program that did run, so those lines are failures of the program. Only a failed
  // allocation or a fatal error of srun itself means that it was never started.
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
  // Only the beginning of the text counts. The last case has the same execve words in its second
  // line, after output of the program, which proves that the program ran. The host name after
  // "slurmstepd" may be there or not.
  for (const Case& c : step_cases) EXPECT_EQ(StepDidNotRunProgram(c.output), c.not_run) << c.output;
}

// Only srun's own line naming a per-user limit on submitted jobs is a refusal to wait out; other
// policy refusals (too long, too big) stay failures.
TEST(SrunOutputTest, ARefusalForAPerUserSubmitLimitIsToldApart) {
  // srun ends with this same sentence for several different limits, so it cannot tell by itself
  // whether waiting would help. The line in front of it, which names the limit, has to decide.
  const std::string generic =
      "srun: error: Unable to allocate resources: Job violates accounting/QOS policy (job submit "
      "limit, user's size and/or time limits)\n";
  // The name must fill srun's line to its end, where CR LF is accepted as well as LF. With more
  // words behind it, the line is taken for the program's own output. The wall time limit is named
  // in the same way but is not about the number of submitted jobs, so it gives an empty result.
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
  // srun replaces patterns that begin with a percent sign in the name of the error file. Doubling
  // the sign keeps it literal, so the file gets the name the engine later looks for.
  EXPECT_EQ(SrunFilePattern("/runs/100%_done/TarkJob~1_10_stderr.txt"),
            "/runs/100%%_done/TarkJob~1_10_stderr.txt");
  // Since srun does no replacing in a path with a backslash, doubling the sign here would put a
  // second one into the real file name.
  EXPECT_EQ(SrunFilePattern("/runs/%j\\x"), "/runs/%j\\x");  // a backslash turns them off
  // The configured arguments come after the engine's own and before the "--", which ends srun's
  // options, so nothing in the program's arguments can be read as one. "a b" stays one element:
  // this is an argv and needs no quoting.
  EXPECT_EQ(SrunArgv("TarkJob~1_10", "/here", "/runs/%x.txt", {"--partition=etl"}, {"prog", "a b"}),
            (std::vector<std::string>{"srun", "--job-name=TarkJob~1_10", "--chdir=/here",
                                      "--input=none", "--quiet", "--error=/runs/%%x.txt",
                                      "--partition=etl", "--", "prog", "a b"}));
  // A step takes its share of an allocation that is already there, so it asks for one task, for
  // the CPUs given as the first argument and, by --exact, for no more than these. What follows has
  // the same order as for a job of its own.
  EXPECT_EQ(StepSrunArgv(2, "TarkJob~1_10", "/here", "/runs/e.txt", {"--mem=1G"}, {"prog"}),
            (std::vector<std::string>{"srun", "--exact", "--ntasks=1", "--cpus-per-task=2",
                                      "--job-name=TarkJob~1_10", "--chdir=/here", "--input=none",
                                      "--quiet", "--error=/runs/e.txt", "--mem=1G", "--", "prog"}));
}

// A bad setting rejects the whole run like a job that cannot be prepared: nothing starts, the
// report names the reason, the result is fatal and the log entry has event 8101.
TEST_F(ExecutorSettingTest, BadSettingRejectsTheRun) {
  struct Case {
    const char* executor;
    std::string reason;
  } cases[] = {
      {"clusterX",
       "The job cannot be run: the executor \"clusterX\" of the environment variable "
       "ZELJOB_EXECUTOR is none of \"local\", \"slurm\" and \"slurm-steps\""},
      {"slurm-steps",
       "The job cannot be run: the executor \"slurm-steps\" of the environment variable "
       "ZELJOB_EXECUTOR starts the job lines as steps of the Slurm allocation this program runs "
       "in, and it runs in none (SLURM_JOB_ID is not set: start it with sbatch or salloc)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executor);
    // A folder for each case, because the report input is searched for by the end of its name and
    // must not be found from the case before.
    const test::TempDir dir;
    // The registry says "local", which is valid, so the refusal can only come from the
    // environment.
    Use("\"Executor\"=\"local\"\n", c.executor);
    test::LogSocket log(dir / "log.sock");
    const std::string step = test::WriteStepScript(dir);
    std::filesystem::create_directory(dir / "log");
    test::LineSpec line;
    line.nr = "10";
    line.own_batch_file = step;
    // The step would leave its mark in trace.txt. The check after the run takes the absence of
    // this file as the proof that nothing was started.
    line.options = (dir / "trace.txt") + " 10 0 - ok";
    JobLineTable table = test::MakeTable({line});
    test::RecordingEvents events;
    RunControl control;
    control.events = &events;
    std::string run_folder = dir / "log";
    // 2 is the fatal result, the same as for a job whose rows cannot be prepared.
    EXPECT_EQ(
        RunJob(test::JobOf(table, {"Nightly", dir / "admin.htm", dir / "user.htm", run_folder, ""}),
               run_folder, control),
        2);
    EXPECT_FALSE(test::FileExists(dir / "trace.txt"));  // the step never ran
    // Asserted first, because front() of an empty list is undefined.
    ASSERT_FALSE(events.log.empty());
    // The rejection has to be the very first event, so no line can have been announced before it.
    EXPECT_EQ(events.log.front(), "rejected " + c.reason);
    // The file name begins with the run id, which is drawn at random, so only its ending is known
    // here.
    const auto admin = test::ReadReportInput(test::FindInFolder(run_folder, "_RepDef.txt"));
    EXPECT_NE(std::find(admin.begin(), admin.end(), c.reason + "  :  FAILED"), admin.end());
    auto entries = log.Drain();
    // One entry for the whole run: the rejection and the end of the run are not logged separately.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].find("8101"), std::string::npos) << entries[0];
    EXPECT_NE(entries[0].find("Finished with fatal error"), std::string::npos) << entries[0];
  }
}

// Without a MaxParallelLines of the job's own, lines as steps run at most as many at once as the
// allocation holds: its CPUs per node over the CPUs a line takes. The job's own cap holds over
// it; a job-per-line run has none.
TEST_F(ExecutorSettingTest, StepsRunAsManyAtOnceAsTheAllocationHolds) {
  // Eight lines are ready at once, so 8 as the highest count means that no cap held. In the second
  // case the nodes give 4 / 2 + 4 / 2 + 3 / 2, which is 2 + 2 + 1 = 5, and the list of nodes goes
  // before SLURM_CPUS_ON_NODE. The job's own cap of 5 holds even though the allocation has room
  // for only 3, and it brings no cap event.
  struct Case {
    const char* name;
    const char* executor;
    const char* cpus_per_node;  // SLURM_JOB_CPUS_PER_NODE; null: not set
    const char* cpus_on_node;   // SLURM_CPUS_ON_NODE; null: not set
    std::string srun_arguments;
    std::string job_cap;
    int most_at_once;
    std::string cap_event;  // empty: none
  } cases[] = {
      {"one node", "slurm-steps", nullptr, "3", "", "", 3,
       "cap 3 (SLURM_CPUS_ON_NODE 3, 1 CPU per line)"},
      {"nodes over the CPUs a line takes", "slurm-steps", "4(x2),3", "4", "-c 2 --mem=1G", "", 5,
       "cap 5 (SLURM_JOB_CPUS_PER_NODE 4(x2),3, 2 CPUs per line)"},
      {"a malformed count falls back", "slurm-steps", "lots", "2", "", "", 2,
       "cap 2 (SLURM_CPUS_ON_NODE 2, 1 CPU per line)"},
      {"the job's own cap", "slurm-steps", nullptr, "3", "", "5", 5, ""},
      {"no CPUs told", "slurm-steps", nullptr, nullptr, "", "", 8, ""},
      {"job per line", "slurm", nullptr, "3", "", "", 8, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::TempDir dir;
    // The registry gives only the srun arguments, from which the CPUs per line are read. The kind
    // of executor comes from the environment.
    Use("\"SrunArguments\"=\"" + c.srun_arguments + "\"\n", c.executor);
    ::setenv("SLURM_JOB_ID", "4711", 1);
    // Both variables are set or removed in every case, since a count left over from the case
    // before would change the cap.
    for (const auto& [name, value] : {std::pair{"SLURM_JOB_CPUS_PER_NODE", c.cpus_per_node},
                                      std::pair{"SLURM_CPUS_ON_NODE", c.cpus_on_node}}) {
      if (value != nullptr)
        ::setenv(name, value, 1);
      else
        ::unsetenv(name);
    }
    test::FakeExecutor fake;
    std::vector<test::LineSpec> lines;
    // More lines than any cap in the table, and none waits for another, so the number running
    // together is limited by the cap alone.
    for (int nr = 1; nr <= 8; ++nr) {
      test::LineSpec l = test::LineOf(std::to_string(nr));
      // Each line has a program name and a status file of its own. The fake finds what a line
      // should do by that name, so the name here and the one given to Program have to be the same.
      l.own_batch_file = "p" + l.nr;
      l.int_err_file = dir / ("status" + l.nr + ".txt");
      fake.Program(l.own_batch_file, {test::Ends(100, "ok")});
      lines.push_back(l);
    }
    std::filesystem::create_directory(dir / "log");
    JobLineTable table = test::MakeTable(lines);
    test::RecordingEvents events;
    RunControl control;
    control.events = &events;
    // The fake takes the place of both the executor and the clock, so no srun is started and no
    // real time passes. The setting is still read from the environment, which is why the cap
    // changes with the kind of executor.
    control.executor = &fake;
    control.clock = &fake;
    std::string run_folder = dir / "log";
    EXPECT_EQ(RunJob(test::JobOf(table, {"Steps", dir / "admin.htm", dir / "user.htm", run_folder,
                                         c.job_cap}),
                     run_folder, control),
              0);
    // Checks what really ran together; the event compared below is only what the run said about
    // it.
    EXPECT_EQ(fake.MostAtOnce(), c.most_at_once);
    // Other events are recorded too, so the cap is looked up by how it begins. When there is none,
    // the comparison is with the empty text of the table.
    const auto cap = std::find_if(events.log.begin(), events.log.end(),
                                  [](const std::string& e) { return e.starts_with("cap "); });
    EXPECT_EQ(cap == events.log.end() ? "" : *cap, c.cap_event);
  }
}

}  // namespace
}  // namespace zeljob
