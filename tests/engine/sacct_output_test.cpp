// sacct's -P output as Slurm 22.05 prints it for the steps of a run: what each job line's step
// ended as, from its job's and its step's rows, and the reason a failed line gets from that.
#include "engine/sacct_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zeljob {
namespace {

// Checks how sacct's text becomes the end of one step and the reason a user reads. Elapsed times
// and memory sizes are first parsed on their own. Then whole outputs go through ParseSacctOutput
// into rows, StepEndOf picks and merges the rows of one job and step, and SlurmReason words the
// result. A small builder makes the expected ends, so both tests are tables whose loops compare
// parsed values with literal ones.
TEST(SacctOutput, ElapsedAndMemoryInSacctsForms) {
  struct Elapsed {
    const char* text;
    // No value means the text could not be read, which differs from a measured zero. Days count
    // 86400 s, so 2-00:00:05 is 2 * 86400 + 5 = 172805. A fraction of a second is dropped, and two
    // fields are minutes and seconds, so 1:2 gives 62. A three-digit field is refused.
    std::optional<std::int64_t> seconds;
  } elapsed[] = {{"00:00:03", 3},
                 {"01:02:03", 3723},
                 {"2-00:00:05", 172805},
                 {"59:59", 3599},
                 {"00:00:03.250", 3},
                 {"", std::nullopt},
                 {"1:2", 62},
                 {"x:00:00", std::nullopt},
                 {"-01:00:00", std::nullopt},
                 {"00:000:00", std::nullopt}};
  for (const Elapsed& c : elapsed) EXPECT_EQ(ParseSacctElapsed(c.text), c.seconds) << c.text;
  struct Memory {
    const char* text;
    // Suffixes are powers of 1024 and a bare number is bytes. 3.90G is 3.9 * 1073741824 =
    // 4187593113.6, expected as 4187593114, so the fraction of a byte is not simply cut off.
    std::optional<std::int64_t> bytes;
  } memory[] = {{"1588K", 1588 * 1024LL},
                {"3.90G", 4187593114LL},
                {"512M", 512LL << 20},
                {"900", 900},
                {"0", 0},
                {"", std::nullopt},
                {"1.5.0K", std::nullopt},
                {"K", std::nullopt},
                {"12X", std::nullopt}};
  for (const Memory& c : memory) EXPECT_EQ(ParseSacctMemory(c.text), c.bytes) << c.text;
}

// Takes the fields in a fixed order, with five neighbouring strings that the compiler cannot tell
// apart if swapped. The last one stays empty unless the job's state names who cancelled it.
SlurmStepEnd End(std::string job, std::string step, std::string nodes, std::string state,
                 std::string exit_code, std::optional<std::int64_t> elapsed,
                 std::optional<std::int64_t> rss, std::string by = "") {
  SlurmStepEnd e;
  e.job_id = std::move(job);
  e.step_id = std::move(step);
  e.node_list = std::move(nodes);
  e.state = std::move(state);
  e.exit_code = std::move(exit_code);
  e.elapsed_s = elapsed;
  e.max_rss = rss;
  e.cancelled_by = std::move(by);
  return e;
}

TEST(SacctOutput, EachLinesStepEndFromItsJobAndStepRows) {
  struct Case {
    const char* name;
    const char* output;
    std::string job, step;
    // When true, state, exit code and elapsed time come from the job's row and only MaxRSS from
    // the step's: in the time limit case the job's 00:01:07 gives 67, not the step's 68. When
    // false, the step's own row supplies them all, so step 7.0 is COMPLETED although job 7 FAILED.
    bool whole_job;
    // A running or pending job is known but not final: its end then holds the ids and any nodes,
    // while state, exit code, time and memory stay empty.
    bool known, final;
    // Left as {} where no end is expected; the loop never compares it then.
    SlurmStepEnd end;
    // Empty for an ordinary failure, a success or an end that is not final. Memory is shown in
    // units of 1024 * 1024 bytes: 54504K / 1024 gives 53.2 MB.
    std::string reason;
  };
  // The first rows are what sacct printed on the local cluster (with slurmdbd); node failures
  // and preemption cannot be had there and are written in the same form.
  const std::string node = "zeljob2790735965";
  const std::vector<Case> cases = {
      {"a job of its own killed for memory: the job's state, the step's MaxRSS",
       "6|OUT_OF_MEMORY|0:125|0:125|00:00:01||zeljob2790735965\n"
       "6.0|OUT_OF_MEMORY|0:125||00:00:01|54504K|zeljob2790735965\n",
       "6", "0", true, true, true, End("6", "0", node, "OUT_OF_MEMORY", "0:125", 1, 54504 * 1024LL),
       "Slurm: out of memory (MaxRSS 53.2 MB)"},
      {"killed for memory before any was measured",
       "3|OUT_OF_MEMORY|0:125|0:125|00:00:00||zeljob2790735965\n"
       "3.0|OUT_OF_MEMORY|0:125||00:00:00||zeljob2790735965\n",
       "3", "0", true, true, true, End("3", "0", node, "OUT_OF_MEMORY", "0:125", 0, std::nullopt),
       "Slurm: out of memory"},
      {"cancelled by root: the job's state names the uid, its step's does not",
       "4|CANCELLED by 0|0:0|0:0|00:00:02||zeljob2790735965\n"
       "4.0|CANCELLED|0:15||00:00:02|1700K|zeljob2790735965\n",
       "4", "0", true, true, true, End("4", "0", node, "CANCELLED", "0:0", 2, 1700 * 1024LL, "0"),
       "Slurm: cancelled by uid 0"},
      {"an ordinary failure is no Slurm reason",
       "2|FAILED|3:0|3:0|00:00:01||zeljob2790735965\n2.0|FAILED|3:0||00:00:01||zeljob2790735965\n",
       "2", "0", true, true, true, End("2", "0", node, "FAILED", "3:0", 1, std::nullopt), ""},
      {"a step of a batch job: its own row only, the batch step passed over",
       "7|FAILED|4:0|4:0|00:00:01||zeljob2790735965\n"
       "7.batch|FAILED|4:0||00:00:01|10740K|zeljob2790735965\n"
       "7.0|COMPLETED|0:0||00:00:01|3264K|zeljob2790735965\n"
       "7.1|FAILED|4:0||00:00:00||zeljob2790735965\n",
       "7", "0", false, true, true, End("7", "0", node, "COMPLETED", "0:0", 1, 3264 * 1024LL), ""},
      {"a job still running (accounting lags behind srun): nodes only, not final",
       "1|RUNNING|0:0|0:0|00:00:01||zeljob2790735965\n"
       "1.0|COMPLETED|0:0||00:00:01|3168K|zeljob2790735965\n",
       "1", "0", true, true, false, End("1", "0", node, "", "", std::nullopt, std::nullopt), ""},
      {"its time limit: the job timed out, its step was cancelled; --parsable ends rows in a bar",
       "4712|TIMEOUT|0:0|0:0|00:01:07||vm|\n4712.extern|COMPLETED|0:0||00:01:07|0|vm|\n"
       "4712.0|CANCELLED|0:15||00:01:08|1052K|vm|\n",
       "4712", "0", true, true, true, End("4712", "0", "vm", "TIMEOUT", "0:0", 67, 1052 * 1024LL),
       "Slurm: time limit reached (after 00:01:07)"},
      {"a node failure over days on two nodes",
       "4715|NODE_FAIL|0:0|0:0|1-02:03:04||node[01-02]\n"
       "4715.0|CANCELLED|0:15||1-02:03:05|3.90G|node[01-02]\n",
       "4715", "0", true, true, true,
       End("4715", "0", "node[01-02]", "NODE_FAIL", "0:0", 93784, 4187593114LL),
       "Slurm: node failure (node[01-02])"},
      {"preempted", "4716|PREEMPTED|0:0|0:0|00:10:00||vm\n4716.0|CANCELLED|0:15||00:10:00|2M|vm\n",
       "4716", "0", true, true, true, End("4716", "0", "vm", "PREEMPTED", "0:0", 600, 2LL << 20),
       "Slurm: preempted"},
      {"pending: no node yet", "4718|PENDING|0:0|0:0|00:00:00||None assigned\n", "4718", "0", true,
       true, false, End("4718", "0", "", "", "", std::nullopt, std::nullopt), ""},
      {"another job's rows only, and lines that are no rows",
       "sacct: error: something\n4719|COMPLETED|0:0|0:0|00:00:01||vm\n|||\n",
       "4720",
       "0",
       true,
       false,
       false,
       {},
       ""},
      {"nothing at all", "", "4721", "0", false, false, false, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as true so that the cases expecting false pass only if StepEndOf writes it, even when
    // it returns no end.
    bool final = true;
    const std::optional<SlurmStepEnd> end =
        StepEndOf(ParseSacctOutput(c.output), c.job, c.step, c.whole_job, final);
    // A mismatch leaves the whole test, so the lines below never dereference an end that is
    // missing.
    ASSERT_EQ(end.has_value(), c.known);
    EXPECT_EQ(final, c.final);
    if (!end) continue;
    EXPECT_EQ(*end, c.end);
    EXPECT_EQ(SlurmReason(*end), c.reason);
  }
}

}  // namespace
}  // namespace zeljob
