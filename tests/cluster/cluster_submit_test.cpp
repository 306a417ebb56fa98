// zeljob --submit and the submission limits on the one-node cluster of the test fixture: a job
// submitted as a whole runs in its allocation, and a line whose job srun could not submit for a
// per-user limit the first time is submitted again and runs as a Slurm job of its own, by a
// stand-in and by the cluster's own association limit.
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cluster/cluster_fixture.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;
using cluster_test::kSlurmConf;
using test::LineSpec;

struct Ran {
  int exit = -1;
  std::string out, err;
};

// `argv` in `folder` with the test's environment for a program plus `env`; its standard output
// and error in files there.
Ran RunIn(const std::vector<std::string>& argv, const std::string& folder,
          const std::vector<std::string>& env) {
  const std::string out = folder + "/run.out", err = folder + "/run.err";
  const cluster_test::Program p{cluster_test::Spawn(argv, folder, env, err, out), err};
  const int exit = cluster_test::WaitExit(p);
  return {exit, test::ReadFile(out), test::ReadFile(err)};
}

// The controller's one-line record of job `id`.
std::string JobRecord(const std::string& id) {
  const Ran r = RunIn({"scontrol", "-o", "show", "job", id}, "/tmp", {"SLURM_CONF=" + kSlurmConf});
  return r.out;
}

// Waits (in time, the test's time-out guarding the hang) until job `id` has ended; its record.
std::string AwaitJobEnd(const std::string& id) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  std::string record;
  while (std::chrono::steady_clock::now() < deadline) {
    record = JobRecord(id);
    for (const char* end : {"JobState=COMPLETED", "JobState=FAILED", "JobState=CANCELLED",
                            "JobState=TIMEOUT", "JobState=NODE_FAIL"})
      if (record.find(end) != std::string::npos) return record;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return record;
}

class ClusterSubmitTest : public cluster_test::ClusterTest {
 protected:
  void SetUp() override {
    cluster_test::ClusterTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    fs::create_directories(dir_ / "log");
  }

  // A job of one line that writes its Slurm job and step into out.txt.
  std::string WriteJob() {
    const std::string script = dir_ / "step.sh";
    test::WriteFile(script,
                    "#!/bin/sh\necho \"job $SLURM_JOB_ID step $SLURM_STEP_ID\" > '" +
                        (dir_ / "out.txt") + "'\necho ok > \"$1\"\n",
                    true);
    LineSpec l;
    l.nr = "10";
    l.description = "Step";
    l.own_batch_file = script;
    l.int_err_file = dir_ / "status10.txt";
    l.options = l.int_err_file;
    JobDocument doc;
    doc.JobDescription = "Submitted job";
    doc.LogFile = dir_ / "admin.htm";
    doc.UserFile = dir_ / "user.htm";
    doc.LogFileDir = "log";
    doc.Table = test::MakeTable({l});
    const std::string path = dir_ / "job.xml";
    EXPECT_TRUE(Export(doc, path, false));
    return path;
  }

  std::string Registry(const std::string& cluster_values) {
    test::WriteFile(dir_ / "registry.reg",
                    test::ReadFile(ZELJOB_TEST_REGISTRY) +
                        "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Cluster]\n" + cluster_values);
    return "ZELJOB_REGISTRY=" + (dir_ / "registry.reg");
  }
};

TEST_F(ClusterSubmitTest, ASubmittedJobRunsInItsAllocation) {
  const std::string job = WriteJob();
  const std::string registry = Registry("\"SbatchArguments\"=\"--time=5 --comment=zeljob\"\n");
  const Ran s = RunIn({ZELJOB_TEST_PROGRAM, "--submit", job}, dir_.path().string(),
                      {registry, "SLURM_CONF=" + kSlurmConf});
  ASSERT_EQ(s.exit, 0) << s.err;
  const std::string prefix = "submitted as Slurm job ";
  ASSERT_TRUE(s.out.starts_with(prefix)) << s.out;
  const std::string id = s.out.substr(prefix.size(), s.out.find(':') - prefix.size());
  const std::string script =
      s.out.substr(s.out.find(": ") + 2, s.out.size() - 1 - (s.out.find(": ") + 2));
  const std::string record = AwaitJobEnd(id);
  EXPECT_NE(record.find("Comment=zeljob"), std::string::npos) << record;  // SbatchArguments
  EXPECT_NE(record.find("TimeLimit=00:05:00"), std::string::npos) << record;
  const std::string output =
      test::ReadFile(script.substr(0, script.size() - 3) + "_" + id + ".out");
  // The job ran its line as a step of its own allocation.
  EXPECT_NE(record.find("JobState=COMPLETED"), std::string::npos) << record << output;
  EXPECT_NE(record.find("ExitCode=0:0"), std::string::npos) << record << output;
  EXPECT_TRUE(test::ReadFile(dir_ / "out.txt").starts_with("job " + id + " step ")) << output;
  log_.Drain();
}

TEST_F(ClusterSubmitTest, AJobRefusedForAPerUserLimitIsSubmittedAgain) {
  // srun refuses the first submission as Slurm does for a full association, then the real one
  // takes over.
  fs::create_directories(dir_ / "bin");
  test::WriteFile(
      dir_ / "bin/srun",
      "#!/bin/sh\n"
      "if [ ! -e '" +
          (dir_ / "refused") +
          "' ]; then\n"
          "  : > '" +
          (dir_ / "refused") +
          "'\n"
          "  echo 'srun: error: QOSMaxSubmitJobPerUserLimit' >&2\n"
          "  echo \"srun: error: Unable to allocate resources: Job violates "
          "accounting/QOS policy (job submit limit, user's size and/or time limits)\" >&2\n"
          "  exit 1\n"
          "fi\n"
          "exec /usr/bin/srun \"$@\"\n",
      true);
  const std::string job = WriteJob();
  const Ran r = RunIn({ZELJOB_TEST_PROGRAM, job}, dir_.path().string(),
                      {Registry("\"Executor\"=\"slurm\"\n\"MaxSubmitted\"=\"4\"\n"),
                       "SLURM_CONF=" + kSlurmConf, "PATH=" + (dir_ / "bin") + ":/usr/bin:/bin"});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.err.find("line 10 waits for a submission place: Slurm did not take its job "
                       "(QOSMaxSubmitJobPerUserLimit)"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("line 10 finished OK"), std::string::npos) << r.err;
  EXPECT_TRUE(test::ReadFile(dir_ / "out.txt").starts_with("job ")) << r.err;
  log_.Drain();
}

// An account of the cluster's accounting whose association for root holds one submitted job at
// a time; gone again (with its limit) when the test ends, so that no other test meets it.
class LimitedAccount {
 public:
  explicit LimitedAccount(const std::string& folder) : folder_(folder) {
    Remove();  // left by a test that was killed
    ok_ = Sacctmgr({"add", "account", kName, "cluster=zeljob"}) &&
          Sacctmgr({"add", "user", "root", std::string("account=") + kName, "cluster=zeljob",
                    "MaxSubmitJobs=1"});
  }
  ~LimitedAccount() { Remove(); }
  bool Ok() const { return ok_; }
  static constexpr const char* kName = "limited";

 private:
  bool Sacctmgr(std::vector<std::string> args) {
    args.insert(args.begin(), {"timeout", "30", "sacctmgr", "-i"});
    last_ = RunIn(args, folder_, {"SLURM_CONF=" + kSlurmConf});
    return last_.exit == 0;
  }
  void Remove() {
    Sacctmgr({"delete", "user", "root", std::string("account=") + kName, "cluster=zeljob"});
    Sacctmgr({"delete", "account", kName, "cluster=zeljob"});
  }

  std::string folder_;
  Ran last_;
  bool ok_ = false;
};

// Three parallel lines under the association's MaxSubmitJobs=1: srun's own refusal is told once
// for each line it refused first, the refused lines are submitted again, and all end OK.
TEST_F(ClusterSubmitTest, TheClustersOwnSubmitLimitHoldsLinesBack) {
  const LimitedAccount account(dir_.path().string());
  ASSERT_TRUE(account.Ok());
  const std::string script = dir_ / "second.sh";
  test::WriteFile(script, "#!/bin/sh\nsleep 1\necho ok > \"$1\"\n", true);
  std::vector<LineSpec> lines;
  for (const char* nr : {"10", "20", "30"}) {
    LineSpec l;
    l.nr = nr;
    l.description = std::string("Second ") + nr;
    l.own_batch_file = script;
    l.int_err_file = dir_ / ("status" + l.nr + ".txt");
    l.options = l.int_err_file;
    lines.push_back(l);
  }
  JobDocument doc;
  doc.JobDescription = "Limited job";
  doc.LogFile = dir_ / "admin.htm";
  doc.UserFile = dir_ / "user.htm";
  doc.LogFileDir = "log";
  doc.Table = test::MakeTable(lines);
  const std::string job = dir_ / "job.xml";
  ASSERT_TRUE(Export(doc, job, false));
  const Ran r = RunIn({ZELJOB_TEST_PROGRAM, job}, dir_.path().string(),
                      {Registry("\"Executor\"=\"slurm\"\n\"SrunArguments\"=\"--account=" +
                                std::string(LimitedAccount::kName) + "\"\n"),
                       "SLURM_CONF=" + kSlurmConf});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err.find("FAILED"), std::string::npos) << r.err;
  std::set<std::string> told;
  for (const LineSpec& l : lines) {
    SCOPED_TRACE(l.nr);
    EXPECT_NE(r.err.find("line " + l.nr + " finished OK"), std::string::npos) << r.err;
    const std::string wait = "line " + l.nr +
                             " waits for a submission place: Slurm did not take its job "
                             "(AssocMaxSubmitJobLimit)";
    const std::size_t at = r.err.find(wait);
    if (at == std::string::npos) continue;
    told.insert(l.nr);
    EXPECT_EQ(r.err.find(wait, at + 1), std::string::npos) << r.err;  // once per line
  }
  // The three were submitted at once: the association took one.
  EXPECT_EQ(told.size(), 2u) << r.err;
  log_.Drain();
}

}  // namespace
}  // namespace zeljob
