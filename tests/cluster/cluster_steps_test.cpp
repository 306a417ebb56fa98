// Job lines as steps of the allocation the program runs in (salloc on the one-node cluster of
// the test fixture): steps side by side within the allocation's CPUs, a job-per-line run inside
// an allocation, a line's own srun options in both Slurm modes, and the accounting of each step
// in the run record.
#include "cluster/cluster_fixture.h"
#include "engine/run_record.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;
using namespace cluster_test;
using test::LineSpec;

// A "User Batchfile" line that waits, up to a minute, until `count` lines of the same barrier
// folder run at once, and logs its Slurm job and step: ok only when they all met.
LineSpec BarrierLine(const std::string& scratch, int nr, int count) {
  const std::string script = scratch + "/barrier.sh";
  test::WriteFile(script,
                  "#!/bin/sh\n"
                  "touch \"$1/here.$2\"\n"
                  "n=0\n"
                  "while [ $(ls \"$1\" | grep -c '^here\\.') -lt $3 ] && [ $n -lt 600 ]; do\n"
                  "  sleep 0.1; n=$((n+1)); done\n"
                  "echo \"$SLURM_JOB_ID $SLURM_STEP_ID\" > \"$1/ids.$2\"\n"
                  "if [ $n -lt 600 ]; then echo ok > \"$4\"; else echo failure > \"$4\"; fi\n",
                  true);
  fs::create_directories(scratch + "/barrier");
  LineSpec l;
  l.nr = std::to_string(nr);
  l.description = "Barrier " + l.nr;
  l.own_batch_file = script;
  l.int_err_file = scratch + "/status" + l.nr + ".txt";
  l.int_log_file = scratch + "/log" + l.nr + ".txt";
  l.options = scratch + "/barrier " + l.nr + " " + std::to_string(count) + " " + l.int_err_file;
  return l;
}

// Lines as steps of the allocation the program runs in: each step takes its own CPU, so they run
// side by side (they wait for each other), all in the one Slurm job, and the job sets no cap:
// the allocation's CPUs are the cap. A line beyond it waits for a place.
TEST_F(ClusterTest, StepsShareTheAllocationWithoutBlockingEachOther) {
  const std::string scratch = dir_ / "steps";
  fs::create_directories(scratch);
  const std::vector<LineSpec> lines = {BarrierLine(scratch, 10, 3), BarrierLine(scratch, 20, 3),
                                       BarrierLine(scratch, 30, 3), BarrierLine(scratch, 40, 3)};
  const RunResult r =
      Run(WriteJob(scratch, lines), scratch, SlurmEnv("slurm-steps"), Allocation(3));
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.err.find("executor slurm-steps: every job line runs as one srun step of this Slurm "
                       "allocation"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("MaxParallelLines is not set: at most 3 lines at once, as the allocation "
                       "holds (SLURM_JOB_CPUS_PER_NODE 3, 1 CPU per line)"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("line 40 waits for a place (MaxParallelLines)"), std::string::npos) << r.err;
  std::set<std::string> jobs, steps;
  for (const LineSpec& l : lines) {
    const std::vector<std::string> ids = LinesOf(test::ReadFile(scratch + "/barrier/ids." + l.nr));
    ASSERT_EQ(ids.size(), 1u) << l.nr;
    jobs.insert(ids[0].substr(0, ids[0].find(' ')));
    steps.insert(ids[0].substr(ids[0].find(' ') + 1));
  }
  EXPECT_EQ(jobs.size(), 1u);  // the allocation's
  EXPECT_EQ(steps.size(), lines.size());
  // No line became a job of its own.
  for (const LineSpec& l : lines) EXPECT_EQ(CompletedJobs().count(r.run_id + "_" + l.nr), 0u);
}

// Each line's record has what the accounting knows of its own step: the allocation's job id, the
// step id the step saw, its end state, exit code and node; line 20 fails.
TEST_F(ClusterTest, TheRecordHasEachStepsAccountingInTheAllocation) {
  const std::string scratch = dir_ / "accounted";
  fs::create_directories(scratch);
  const std::string script = scratch + "/ids.sh";
  test::WriteFile(script,
                  "#!/bin/sh\n"
                  "echo \"$SLURM_JOB_ID $SLURM_STEP_ID\" > \"$1\"\n"
                  "echo $3 > \"$4\"\n"
                  "exit $2\n",
                  true);
  std::vector<LineSpec> lines;
  for (const char* nr : {"10", "20", "30"}) {
    LineSpec l;
    l.nr = nr;
    l.description = std::string("Ids ") + nr;
    l.own_batch_file = script;
    l.int_err_file = scratch + "/status" + l.nr + ".txt";
    l.options = scratch + "/ids" + l.nr + ".txt " + (l.nr == "20" ? "3 failure " : "0 ok ") +
                l.int_err_file;
    lines.push_back(l);
  }
  lines[2].wait = "10";  // a later step of the same allocation
  const RunResult r =
      Run(WriteJob(scratch, lines), scratch, SlurmEnv("slurm-steps"), Allocation(2));
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_EQ(r.err.find("no Slurm accounting"), std::string::npos) << r.err;
  RunRecord record;
  std::string why;
  ASSERT_TRUE(ReadRunRecord(r.run_folder + r.run_id + kRunRecordSuffix, record, why)) << why;
  std::set<std::string> steps;
  for (const RecordLine& line : record.lines) {
    SCOPED_TRACE(line.number);
    const std::vector<std::string> ids =
        LinesOf(test::ReadFile(scratch + "/ids" + std::to_string(line.number) + ".txt"));
    ASSERT_EQ(ids.size(), 1u);
    ASSERT_TRUE(line.slurm) << r.err;
    EXPECT_EQ(line.slurm->job_id + " " + line.slurm->step_id, ids[0]);
    EXPECT_EQ(line.slurm->state, line.number == 20 ? "FAILED" : "COMPLETED");
    EXPECT_EQ(line.slurm->exit_code, line.number == 20 ? "3:0" : "0:0");
    EXPECT_FALSE(line.slurm->node_list.empty());
    steps.insert(line.slurm->step_id);
  }
  EXPECT_EQ(steps.size(), lines.size());
}

// The job-per-line executor run inside an allocation: srun would make each line a step of it
// (sized by the allocation, ended with it). Each line is still a Slurm job of its own.
TEST_F(ClusterTest, JobPerLineInsideAnAllocationStillMakesAJobOfEachLine) {
  const std::string scratch = dir_ / "inside";
  fs::create_directories(scratch);
  const RunResult r =
      Run(WriteJob(scratch, {Tool("10", "Stage Loader"), Tool("20", "Refresh Aggregates")}),
          scratch, SlurmEnv(), Allocation(1));
  EXPECT_EQ(r.exit, 0) << r.err;
  std::map<std::string, std::string> jobs;
  EXPECT_TRUE(WaitFor([&] {
    jobs = CompletedJobs();
    return jobs.count(r.run_id + "_10") == 1 && jobs.count(r.run_id + "_20") == 1;
  })) << r.err;
  const auto logged = LoggedJobIds(r.run_folder);
  ASSERT_EQ(logged.size(), 2u) << r.err;
  std::set<std::string> ids;
  for (const auto& [log, id] : logged) ids.insert(id);
  EXPECT_EQ(ids, (std::set<std::string>{jobs[r.run_id + "_10"], jobs[r.run_id + "_20"]}));
}

// A line's own srun options come after the installation's, in both Slurm modes: the line that asks
// for two CPUs per task gets them (a later option wins), the one beside it keeps the default.
TEST_F(ClusterTest, LinesOwnSlurmArgumentsReachSrunInBothModes) {
  const std::string registry = dir_ / "registry.reg";
  test::WriteFile(registry, test::ReadFile(ZELJOB_TEST_REGISTRY) +
                                "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Cluster]\n"
                                "\"SrunArguments\"=\"--cpus-per-task=1\"\n");
  struct Case {
    const char* executor;
    std::vector<std::string> launcher;
  } cases[] = {{"slurm", {}}, {"slurm-steps", Allocation(4)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executor);
    const std::string scratch = dir_ / c.executor;
    fs::create_directories(scratch);
    const std::string script = scratch + "/cpus.sh";
    test::WriteFile(script, "#!/bin/sh\necho \"$SLURM_CPUS_PER_TASK\" > \"$1\"\necho ok > \"$2\"\n",
                    true);
    std::vector<LineSpec> lines;
    for (const char* nr : {"10", "20"}) {
      LineSpec l;
      l.nr = nr;
      l.description = std::string("Cpus ") + nr;
      l.own_batch_file = script;
      l.int_err_file = scratch + "/status" + nr + ".txt";
      l.options = scratch + "/cpus" + nr + ".txt " + l.int_err_file;
      lines.push_back(l);
    }
    lines[0].slurm_arguments = "--cpus-per-task=2 \"--comment=night run\"";
    std::vector<std::string> env = SlurmEnv(c.executor);
    env.push_back("ZELJOB_REGISTRY=" + registry);
    const RunResult r = Run(WriteJob(scratch, lines), scratch, env, c.launcher);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(test::ReadFile(scratch + "/cpus10.txt"), "2\n") << r.err;
    EXPECT_NE(test::ReadFile(scratch + "/cpus20.txt"), "2\n") << r.err;
  }
}

}  // namespace
}  // namespace zeljob
