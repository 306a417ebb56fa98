// Whole runs of the zeljob program on the fixture's one-node cluster where Slurm itself ends a
// line: a step that allocates more than its --mem, one that runs past its --time (both FAILED,
// and the cluster's accounting says why, in the run's reasons and record too), an attempt tried
// again for its memory, and the wait for a status file that shows up after srun has ended
// (StatusFileGrace).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/run_record.h"
#include "jobfile/job_file.h"
#include "model/job_document.h"
#include "support/engine_test_support.h"
#include "support/wait_for.h"
#include "support/zeljob_process.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;
using test::LineSpec;

const std::string kSlurmConf = std::string(ZELJOB_TEST_SLURM_DIR) + "/slurm.conf";

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// What a command prints on its standard output.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// One row of sacct: a job ("123") or one of its steps ("123.0").
struct Accounted {
  std::string state, max_rss;
};

// The cluster's accounting of the jobs named `names`, by job id; only rows whose state is
// final (the controller hands a job's end to slurmdbd a moment after srun has ended).
std::map<std::string, Accounted> Accounting(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ",") + name;
  std::map<std::string, Accounted> out;
  for (const std::string& row :
       LinesOf(Output("SLURM_CONF='" + kSlurmConf + "' sacct -n -P -S now-2hours --name='" + list +
                      "' -o JobID,State,MaxRSS 2>/dev/null"))) {
    const std::size_t a = row.find('|');
    const std::size_t b = row.find('|', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    const std::string state = row.substr(a + 1, b - a - 1);
    if (state == "RUNNING" || state == "PENDING" || state == "COMPLETING") continue;
    out[row.substr(0, a)] = {state.substr(0, state.find(' ')), row.substr(b + 1)};
  }
  return out;
}

// MaxRSS as sacct gives it ("46176K"), in KiB; 0 for none.
long RssKb(const std::string& text) {
  if (text.empty()) return 0;
  const long value = std::stol(text);
  switch (text.back()) {
    case 'M':
      return value * 1024;
    case 'G':
      return value * 1024 * 1024;
    default:
      return value;
  }
}

struct RunResult {
  int exit = -1;
  std::string err;
  std::string run_id;
  std::string run_folder;
  std::vector<std::string> admin;
};

// A User Batchfile line running `program` with its status file as its one argument.
LineSpec OwnProgram(const std::string& nr, const std::string& program, const std::string& scratch) {
  LineSpec l;
  l.nr = nr;
  l.description = "Line " + nr;
  l.own_batch_file = program;
  l.int_err_file = scratch + "/status" + nr + ".txt";
  l.int_log_file = scratch + "/log" + nr + ".txt";
  l.options = "\"" + l.int_err_file + "\"";
  return l;
}

class ClusterLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0)
      GTEST_SKIP() << "the one-node Slurm cluster runs slurmctld and slurmd as root; not root";
    ASSERT_TRUE(test::FileExists(kSlurmConf)) << "the cluster fixture did not start";
    scratch_ = dir_ / "scratch";
    fs::create_directories(scratch_ + "/log");
  }

  // A job of `lines` run through Slurm with the Cluster key's `cluster_values` added to the
  // build's registry; `meanwhile` runs while the program does.
  RunResult Run(const std::vector<LineSpec>& lines, const std::string& cluster_values,
                const std::function<void(const test::ZeljobProcess&)>& meanwhile = {}) {
    JobDocument doc;
    doc.JobDescription = "Cluster limits";
    doc.LogFile = scratch_ + "/admin.htm";
    doc.UserFile = scratch_ + "/user.htm";
    doc.LogFileDir = scratch_ + "/log";
    doc.Table = test::MakeTable(lines);
    const std::string job = scratch_ + "/job.xml";
    EXPECT_TRUE(Export(doc, job, false));
    const std::string registry = dir_ / "registry.reg";
    test::WriteFile(registry, test::ReadFile(ZELJOB_TEST_REGISTRY) +
                                  "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Cluster]\n"
                                  "\"Executor\"=\"slurm\"\n" +
                                  cluster_values);
    const test::ZeljobProcess p =
        test::StartZeljob({job}, dir_, {"ZELJOB_REGISTRY=" + registry, "SLURM_CONF=" + kSlurmConf});
    if (meanwhile) meanwhile(p);
    RunResult r;
    r.exit = test::WaitExit(p);
    r.err = test::ReadFile(p.stderr_path);
    const std::size_t id = r.err.find("run TarkJob~");
    if (id != std::string::npos)
      r.run_id = r.err.substr(id + 4, r.err.find(' ', id + 4) - (id + 4));
    for (const auto& entry : fs::directory_iterator(scratch_ + "/log"))
      if (entry.is_directory()) r.run_folder = entry.path().string() + "/";
    r.admin = test::ReadReportInput(r.run_folder + r.run_id + "_RepDef.txt");
    return r;
  }

  static RunRecord RecordOf(const RunResult& r) {
    RunRecord record;
    std::string why;
    EXPECT_TRUE(ReadRunRecord(r.run_folder + r.run_id + kRunRecordSuffix, record, why)) << why;
    return record;
  }
  static const RecordLine* LineOf(const RunRecord& record, std::int32_t number) {
    for (const RecordLine& l : record.lines)
      if (l.number == number) return &l;
    return nullptr;
  }

  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  test::TempDir dir_;
  test::LogSocket log_{dir_ / "log.sock"};
  std::string scratch_;
};

// Both lines run at once under one --mem and one --time: line 10 grows past the memory, line 20
// sleeps past the time. Where task/cgroup limits the memory, the kernel's kill in the step's
// cgroup is what accounting calls OUT_OF_MEMORY; the gatherer's kill elsewhere is a cancel.
TEST_F(ClusterLimitsTest, StepsPastTheirMemoryOrTimeFail) {
  const std::string grower = scratch_ + "/grow.py";
  test::WriteFile(grower,
                  "#!/usr/bin/env python3\n"
                  "import sys, time\n"
                  "held = []\n"
                  "for _ in range(200):  # 4 MiB more every quarter second, up to 800 MiB\n"
                  "    held.append(b'\\x01' * (4 << 20))\n"
                  "    time.sleep(0.25)\n"
                  "open(sys.argv[1], 'w').write('ok')\n",
                  true);
  const std::string sleeper = scratch_ + "/sleep.sh";
  test::WriteFile(sleeper, "#!/bin/sh\nsleep 600\necho ok > \"$1\"\n", true);
  const RunResult r = Run({OwnProgram("10", grower, scratch_), OwnProgram("20", sleeper, scratch_)},
                          "\"SrunArguments\"=\"--mem=40M --time=1\"\n"
                          "\"StatusFileGrace\"=\"0\"\n");
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_NE(r.err.find("line 10 finished FAILED"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("line 20 finished FAILED"), std::string::npos) << r.err;
  EXPECT_TRUE(Has(r.admin, "Line 10 (User Batchfile)  :  FAILED")) << r.err;
  EXPECT_TRUE(Has(r.admin, "Line 20 (User Batchfile)  :  FAILED")) << r.err;
  EXPECT_FALSE(test::FileExists(scratch_ + "/status10.txt"));
  EXPECT_FALSE(test::FileExists(scratch_ + "/status20.txt"));

  // Each line was one Slurm job: its own row and its step's.
  std::map<std::string, Accounted> rows;
  std::string memory_job, time_job;
  ASSERT_TRUE(test::WaitFor([&] {
    memory_job = time_job = "";
    rows = Accounting({r.run_id + "_10", r.run_id + "_20"});
    for (const auto& [id, row] : rows) {
      if (id.find('.') != std::string::npos || !rows.count(id + ".0")) continue;
      (row.state == "TIMEOUT" ? time_job : memory_job) = id;
    }
    return !memory_job.empty() && !time_job.empty();
  })) << "sacct has not both jobs of "
      << r.run_id;
  const bool cgroup =
      test::ReadFile(kSlurmConf).find("\nTaskPlugin=task/cgroup\n") != std::string::npos;
  if (cgroup) {
    EXPECT_EQ(rows[memory_job].state, "OUT_OF_MEMORY");
    EXPECT_EQ(rows[memory_job + ".0"].state, "OUT_OF_MEMORY");
  } else {
    EXPECT_EQ(rows[memory_job + ".0"].state, "CANCELLED");
    EXPECT_NE(
        test::ReadFile(r.run_folder + r.run_id + "_10_stderr.txt").find("exceeded memory limit"),
        std::string::npos);
  }
  // What it held when it was last looked at (once a second): more than the interpreter alone,
  // at most the limit and the second's growth that crossed it.
  const long rss = RssKb(rows[memory_job + ".0"].max_rss);
  EXPECT_GT(rss, 16 * 1024) << rows[memory_job + ".0"].max_rss;
  EXPECT_LE(rss, 64 * 1024) << rows[memory_job + ".0"].max_rss;
  EXPECT_EQ(rows[time_job].state, "TIMEOUT");

  // The run asked the accounting itself: the lines' reasons and record say the same.
  EXPECT_EQ(r.err.find("no Slurm accounting"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("line 20 finished FAILED (Slurm: time limit reached (after 00:01:"),
            std::string::npos)
      << r.err;
  const RunRecord record = RecordOf(r);
  const RecordLine* memory = LineOf(record, 10);
  const RecordLine* time = LineOf(record, 20);
  ASSERT_TRUE(memory && memory->slurm && time && time->slurm) << r.err;
  EXPECT_EQ(memory->slurm->job_id, memory_job);
  EXPECT_EQ(memory->slurm->step_id, "0");
  EXPECT_EQ(time->slurm->job_id, time_job);
  EXPECT_EQ(time->slurm->state, "TIMEOUT");
  EXPECT_TRUE(time->reason.starts_with("Slurm: time limit reached (after 00:01:")) << time->reason;
  if (cgroup) {
    EXPECT_EQ(memory->slurm->state, "OUT_OF_MEMORY");
    EXPECT_TRUE(memory->reason.starts_with("Slurm: out of memory (MaxRSS ")) << memory->reason;
    EXPECT_TRUE(Has(r.admin, "Reason\t: " + memory->reason)) << memory->reason;
  }
}

// A line past its --mem is tried again for Slurm's word on it, and the record has each line's
// (and attempt's) Slurm fields as sacct gives them.
TEST_F(ClusterLimitsTest, AnAttemptKilledForMemoryIsTriedAgainAndTheRecordHasSlurmsFields) {
  const std::string grower = scratch_ + "/grow.py";
  test::WriteFile(grower,
                  "#!/usr/bin/env python3\n"
                  "import os, sys, time\n"
                  "held = []\n"
                  "for _ in range(200 if os.environ['ZELJOB_ATTEMPT'] == '1' else 0):\n"
                  "    held.append(b'\\x01' * (4 << 20))\n"
                  "    time.sleep(0.25)\n"
                  "open(sys.argv[1], 'w').write('ok')\n",
                  true);
  const std::string quick = scratch_ + "/quick.sh";
  test::WriteFile(quick, "#!/bin/sh\necho ok > \"$1\"\n", true);
  LineSpec memory = OwnProgram("10", grower, scratch_);
  memory.retries = "1";
  memory.retry_on = "slurm OUT_OF_MEMORY CANCELLED";  // CANCELLED: the gatherer's kill
  const RunResult r = Run({memory, OwnProgram("20", quick, scratch_)},
                          "\"SrunArguments\"=\"--mem=40M\"\n\"StatusFileGrace\"=\"0\"\n");
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(r.err.find("no Slurm accounting"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("line 10 (attempt 1 of 2) FAILED (Slurm: "), std::string::npos) << r.err;
  const RunRecord record = RecordOf(r);
  const RecordLine* line10 = LineOf(record, 10);
  const RecordLine* line20 = LineOf(record, 20);
  ASSERT_TRUE(line10 && line20) << r.err;
  ASSERT_EQ(line10->attempts.size(), 2u) << r.err;
  std::map<std::string, Accounted> rows;
  ASSERT_TRUE(test::WaitFor([&] {
    rows = Accounting({r.run_id + "_10", r.run_id + "_20"});
    return rows.size() >= 6;  // three jobs, each with its step
  })) << r.run_id;
  for (const RecordAttempt& a : line10->attempts) ASSERT_TRUE(a.slurm) << a.attempt;
  const SlurmStepEnd& killed = *line10->attempts[0].slurm;
  const SlurmStepEnd& again = *line10->attempts[1].slurm;
  EXPECT_NE(killed.job_id, again.job_id);  // each attempt a job of its own
  EXPECT_EQ(killed.state, rows[killed.job_id].state);
  EXPECT_TRUE(killed.state == "OUT_OF_MEMORY" || killed.state == "CANCELLED") << killed.state;
  EXPECT_TRUE(line10->attempts[0].reason.starts_with("Slurm: ")) << line10->attempts[0].reason;
  EXPECT_EQ(again.state, "COMPLETED");
  EXPECT_EQ(again.exit_code, "0:0");
  ASSERT_TRUE(line10->slurm);
  EXPECT_EQ(line10->slurm->job_id, again.job_id);  // the line's own: its last attempt
  ASSERT_TRUE(line20->slurm) << r.err;
  const SlurmStepEnd& done = *line20->slurm;
  EXPECT_EQ(done.state, "COMPLETED");
  EXPECT_EQ(rows[done.job_id].state, "COMPLETED");
  EXPECT_EQ(done.step_id, "0");
  EXPECT_FALSE(done.node_list.empty());
  EXPECT_TRUE(done.elapsed_s.has_value());
  if (killed.max_rss) {
    EXPECT_GT(*killed.max_rss, 16 << 20);
  }
}

// srun has ended when the line's status file shows up (the test writes it once the run says
// that it waits): the line is judged by it. A line whose file never comes fails at the grace's
// end with that reason.
TEST_F(ClusterLimitsTest, AStatusFileThatShowsUpAfterSrunHasEndedDecides) {
  const std::string quiet = scratch_ + "/quiet.sh";
  test::WriteFile(quiet, "#!/bin/sh\nexit 0\n", true);
  const RunResult r =
      Run({OwnProgram("10", quiet, scratch_), OwnProgram("20", quiet, scratch_)},
          "\"StatusFileGrace\"=\"10\"\n", [&](const test::ZeljobProcess& p) {
            EXPECT_TRUE(test::AwaitStderr(p, "line 10 waits up to 10 s for its status file", 60));
            test::WriteFile(scratch_ + "/status10.txt", "ok\r\n");
          });
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_NE(r.err.find("line 10 finished OK"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("line 20 waits up to 10 s for its status file"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("line 20 finished FAILED"), std::string::npos) << r.err;
  bool reason = false;
  for (const std::string& line : r.admin)
    reason = reason || (line.starts_with("Reason\t: its status file was not there 1") &&
                        line.ends_with(" s after its program ended"));
  EXPECT_TRUE(reason) << r.err;
}

}  // namespace
}  // namespace zeljob
