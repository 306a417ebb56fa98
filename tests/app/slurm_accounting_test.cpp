// What Slurm's accounting knows, in real runs of the program through stand-ins for srun and
// sacct on PATH: srun runs the step here (and its prolog, which names the step's ids), sacct logs
// every call and answers from row files, the first answer of a line's job possibly one of a
// job still running. The lines that ended are asked in batches, each line's record gets its
// Slurm fields, an out-of-memory attempt gets its reason and is tried again, and a run without
// accounting says why once.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/run_record.h"
#include "support/command_line_fixture.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;

// The job id of line N's attempt K is N*100+K, its step 0.
constexpr const char* kSrun = R"(#!/bin/sh
prolog= err= name=
while [ $# -gt 0 ]; do
  case $1 in
    --prolog=*) prolog=${1#--prolog=} ;;
    --error=*) err=$(printf '%s' "${1#--error=}" | sed 's/%%/%/g') ;;
    --job-name=*) name=${1#--job-name=} ;;
    --) shift; break ;;
  esac
  shift
done
SLURM_JOB_ID=$(( ${name##*_} * 100 + ZELJOB_ATTEMPT )) SLURM_STEP_ID=0
export SLURM_JOB_ID SLURM_STEP_ID
if [ -n "$prolog" ] && [ -x "$prolog" ]; then "$prolog" "$@" || exit 1; fi
if [ -n "$err" ]; then "$@" 2>"$err"; else "$@"; fi
)";

// SACCT_FAILS: sacct says that and ends with 1. Else each id of -j gets the rows of
// $SACCT_ROWS/<id>.first once (a job still running), then those of $SACCT_ROWS/<id>.
constexpr const char* kSacct = R"(#!/bin/sh
printf '%s\n' "$*" >> "$SACCT_ROWS/calls.txt"
if [ -n "$SACCT_FAILS" ]; then echo "$SACCT_FAILS" >&2; exit 1; fi
for id in $(printf '%s' "$2" | tr ',' ' '); do
  if [ -f "$SACCT_ROWS/$id.first" ]; then cat "$SACCT_ROWS/$id.first"; rm -f "$SACCT_ROWS/$id.first"
  elif [ -f "$SACCT_ROWS/$id" ]; then cat "$SACCT_ROWS/$id"; fi
done
)";

constexpr const char* kColumns =
    "-P -n -o JobID,State,ExitCode,DerivedExitCode,Elapsed,MaxRSS,NodeList";

class SlurmAccountingTest : public CommandLineTest {
 protected:
  void SetUp() override {
    CommandLineTest::SetUp();
    fs::create_directory(dir_ / "bin");
    fs::create_directory(rows_);
    test::WriteFile(dir_ / "bin/srun", kSrun, true);
    test::WriteFile(dir_ / "bin/sacct", kSacct, true);
  }

  // A line whose script writes `status` (attempt 1) or ok (later attempts) into its status file;
  // an empty `status`: it writes none, and its end decides.
  LineSpec Line(const std::string& nr, const std::string& status) {
    LineSpec l;
    l.nr = nr;
    l.description = "Step " + nr;
    l.own_batch_file = dir_ / ("step" + nr + ".sh");
    l.int_err_file = dir_ / ("status" + nr + ".txt");
    l.options = l.int_err_file;
    test::WriteFile(l.own_batch_file,
                    status.empty()
                        ? "#!/bin/sh\nsleep 0.2\n"
                        : "#!/bin/sh\nsleep 0.2\nif [ \"$ZELJOB_ATTEMPT\" = 1 ]; then echo " +
                              status + " > \"$1\"; else echo ok > \"$1\"; fi\n",
                    true);
    return l;
  }
  void Rows(const std::string& id, const std::string& rows, const std::string& first = "") {
    test::WriteFile(rows_ + "/" + id, rows);
    if (!first.empty()) test::WriteFile(rows_ + "/" + id + ".first", first);
  }
  static std::string Completed(const std::string& id) {
    return id + "|COMPLETED|0:0|0:0|00:00:01||vm\n" + id + ".0|COMPLETED|0:0||00:00:01|2M|vm\n";
  }

  struct Run {
    int exit = -1;
    std::string err;
    RunRecord record;
    std::vector<std::string> calls;
  };
  Run RunJob(const std::vector<LineSpec>& lines, const std::vector<std::string>& env = {}) {
    WriteJob("job.xml", lines);
    // The status files are written here: no grace for one that is not there.
    const std::string registry = dir_ / "registry.reg";
    test::WriteFile(registry, test::ReadFile(ZELJOB_TEST_REGISTRY) +
                                  "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Cluster]\n"
                                  "\"StatusFileGrace\"=\"0\"\n");
    std::vector<std::string> all = {"ZELJOB_EXECUTOR=slurm", "SACCT_ROWS=" + rows_,
                                    "PATH=" + (dir_ / "bin") + ":/usr/bin:/bin",
                                    "ZELJOB_REGISTRY=" + registry};
    all.insert(all.end(), env.begin(), env.end());
    Program p = StartZeljob({dir_ / "job.xml"}, dir_, all);
    Run r;
    r.exit = WaitExit(p);
    r.err = test::ReadFile(p.stderr_path);
    for (const auto& entry : fs::directory_iterator(dir_ / "log")) {
      const std::string path = test::FindInFolder(entry.path().string(), "_Run.json");
      std::string reason;
      if (!path.empty()) {
        EXPECT_TRUE(ReadRunRecord(path, r.record, reason)) << reason;
      }
    }
    std::istringstream in(test::ReadFile(rows_ + "/calls.txt"));
    for (std::string call; std::getline(in, call);) r.calls.push_back(call);
    return r;
  }
  static const RecordLine& Line(const RunRecord& record, std::int32_t number) {
    for (const RecordLine& l : record.lines)
      if (l.number == number) return l;
    ADD_FAILURE() << "no line " << number;
    return record.lines.front();
  }
  static int CallsWith(const std::vector<std::string>& calls, const std::string& id) {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
      std::string ids = "," + c.substr(3, c.find(' ', 3) - 3) + ",";
      return ids.find("," + id + ",") != std::string::npos;
    }));
  }
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++n;
    return n;
  }

  std::string rows_ = dir_ / "rows";
};

TEST_F(SlurmAccountingTest, EndedLinesAreAskedInBatchesAndAnOutOfMemoryAttemptIsTriedAgain) {
  std::vector<LineSpec> lines;
  for (const char* nr : {"10", "20", "30", "40", "50", "60"}) {
    lines.push_back(Line(nr, "ok"));
    Rows(std::string(nr) + "01", Completed(std::string(nr) + "01"));
  }
  LineSpec big = Line("70", "failure");
  big.retries = "1";
  big.retry_on = "slurm OUT_OF_MEMORY";
  lines.push_back(big);
  // Its job still runs as far as the first answer goes.
  Rows("7001",
       "7001|OUT_OF_MEMORY|0:125|0:0|00:00:03||vm\n7001.0|OUT_OF_MEMORY|0:125||00:00:03|3.90G|vm\n",
       "7001|RUNNING|0:0|0:0|00:00:01||vm\n");
  Rows("7002", Completed("7002"));
  LineSpec timed_out = Line("80", "failure");
  timed_out.retries = "1";
  timed_out.retry_on = "slurm OUT_OF_MEMORY";  // not for a time limit
  lines.push_back(timed_out);
  Rows("8001", "8001|TIMEOUT|0:0|0:0|00:10:00||vm\n8001.0|CANCELLED|0:15||00:10:01|1M|vm\n");
  // No status file: the end of its srun decides, and it fails (the accounting sees it first).
  lines.push_back(Line("90", ""));
  Rows("9001", "9001|FAILED|1:0|0:0|00:00:01||vm\n9001.0|FAILED|1:0||00:00:01|2M|vm\n");

  const Run run = RunJob(lines);
  EXPECT_EQ(run.exit, 1) << run.err;
  for (const std::string& call : run.calls) EXPECT_NE(call.find(kColumns), std::string::npos);
  // A handful of calls for ten line attempts, none for one line alone each time: every job
  // whose first answer was final is asked once.
  EXPECT_LE(run.calls.size(), 5u) << run.err;
  for (const char* id : {"1001", "2001", "3001", "4001", "5001", "6001", "7002", "8001", "9001"})
    EXPECT_EQ(CallsWith(run.calls, id), 1) << id;
  EXPECT_EQ(CallsWith(run.calls, "7001"), 2);

  for (const char* nr : {"10", "20", "30", "40", "50", "60"}) {
    const RecordLine& l = Line(run.record, std::stoi(nr));
    ASSERT_TRUE(l.slurm) << nr;
    EXPECT_EQ(l.slurm->job_id, std::string(nr) + "01");
    EXPECT_EQ(l.slurm->step_id, "0");
    EXPECT_EQ(l.slurm->node_list, "vm");
    EXPECT_EQ(l.slurm->state, "COMPLETED");
    EXPECT_EQ(l.slurm->exit_code, "0:0");
    EXPECT_EQ(l.slurm->elapsed_s, 1);
    EXPECT_EQ(l.slurm->max_rss, 2 << 20);
    EXPECT_TRUE(l.reason.empty()) << l.reason;
  }
  const RecordLine& oom = Line(run.record, 70);
  EXPECT_EQ(oom.state, LineState::Ok);
  ASSERT_EQ(oom.attempts.size(), 2u);
  EXPECT_EQ(oom.attempts[0].reason, "Slurm: out of memory (MaxRSS 3.9 GB)");
  ASSERT_TRUE(oom.attempts[0].slurm);
  EXPECT_EQ(oom.attempts[0].slurm->state, "OUT_OF_MEMORY");
  EXPECT_EQ(oom.attempts[0].slurm->job_id, "7001");
  ASSERT_TRUE(oom.attempts[1].slurm);
  EXPECT_EQ(oom.attempts[1].slurm->job_id, "7002");
  ASSERT_TRUE(oom.slurm);
  EXPECT_EQ(oom.slurm->job_id, "7002");  // the line's own fields: its last attempt
  EXPECT_NE(run.err.find("line 70 (attempt 1 of 2) FAILED (Slurm: out of memory (MaxRSS 3.9 GB)); "
                         "attempt 2 of 2"),
            std::string::npos)
      << run.err;

  const RecordLine& timeout = Line(run.record, 80);
  EXPECT_EQ(timeout.state, LineState::Failed);
  ASSERT_EQ(timeout.attempts.size(), 1u);
  EXPECT_EQ(timeout.reason, "Slurm: time limit reached (after 00:10:00)");
  EXPECT_NE(run.err.find("line 80 (attempt 1 of 2) finished FAILED (Slurm: time limit reached "
                         "(after 00:10:00))"),
            std::string::npos)
      << run.err;
  const RecordLine& no_status = Line(run.record, 90);
  EXPECT_EQ(no_status.state, LineState::Failed);
  ASSERT_TRUE(no_status.slurm);
  EXPECT_EQ(no_status.slurm->state, "FAILED");
  EXPECT_EQ(no_status.slurm->exit_code, "1:0");
  // Its report block says why.
  const std::vector<std::string> admin = AdminInput();
  EXPECT_NE(
      std::find(admin.begin(), admin.end(), "Reason\t: Slurm: time limit reached (after 00:10:00)"),
      admin.end());
  EXPECT_EQ(run.err.find("no Slurm accounting"), std::string::npos) << run.err;
}

TEST_F(SlurmAccountingTest, WithoutAccountingTheFieldsStayEmptyAndTheRunSaysWhyOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> env;
    std::string said;
  } cases[] = {
      {"sacct fails",
       {"SACCT_FAILS=Slurm accounting storage is disabled"},
       "no Slurm accounting for this run: sacct failed (it ended with exit status 1: Slurm "
       "accounting storage is disabled)"},
      {"sacct knows nothing",
       {},
       "no Slurm accounting for this run: sacct knows nothing of the "
       "run's Slurm jobs (1001, 2001, 3001)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ / "log");
    fs::create_directory(dir_ / "log");
    fs::remove(rows_ + "/calls.txt");
    LineSpec failed = Line("20", "failure");
    failed.retries = "1";
    failed.retry_on = "slurm";
    const Run run = RunJob({Line("10", "ok"), failed, Line("30", "ok")}, c.env);
    EXPECT_EQ(run.exit, 1) << run.err;
    EXPECT_EQ(Count(run.err, "no Slurm accounting"), 1) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    for (const RecordLine& l : run.record.lines) EXPECT_FALSE(l.slurm) << l.number;
    // Without Slurm's word the failed line is not tried again for a Slurm state.
    EXPECT_EQ(Line(run.record, 20).attempts.size(), 1u);
    if (std::string(c.name) == "sacct fails") {
      EXPECT_EQ(run.calls.size(), 1u);  // no more calls
    }
  }
}

}  // namespace
}  // namespace zeljob
