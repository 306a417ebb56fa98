/*
 * Exercises the retry settings of a job line at three levels. The cell readers turn text into a
 * value or into a result that converts to false, AttemptRule works out the wait before a given
 * attempt, and BuildJobSpec turns an unreadable cell into a finding that also refuses the run. The
 * limits tried on the readers return in the finding texts, so a changed limit has to be changed in
 * both tests.
 */
#include "model/attempt_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/typed_job.h"

namespace zeljob {
namespace {

TEST(AttemptRule, EachCellReadsItsRangeAndForms) {
  // A blank cell is a default, not a fault: 0 retries, 0 seconds, factor 1.0, and retry on failure
  // further down.
  EXPECT_EQ(ReadRetries(""), 0);
  EXPECT_EQ(ReadRetries(" 100 "), 100);
  EXPECT_EQ(ReadRetries("0"), 0);
  for (const char* bad : {"101", "-1", "1.5", "three", "1e2"})
    EXPECT_FALSE(ReadRetries(bad)) << bad;
  EXPECT_EQ(ReadRetryDelay(" "), 0);
  EXPECT_EQ(ReadRetryDelay("86400"), 86400);
  for (const char* bad : {"86401", "-5", "10s", "0.5"}) EXPECT_FALSE(ReadRetryDelay(bad)) << bad;
  EXPECT_EQ(ReadRetryBackoff(""), 1.0);
  EXPECT_EQ(ReadRetryBackoff(" 1.5 "), 1.5);
  EXPECT_EQ(ReadRetryBackoff("10"), 10.0);
  for (const char* bad : {"0.9", "10.01", "two", "nan", "inf"})
    EXPECT_FALSE(ReadRetryBackoff(bad)) << bad;

  using K = RetryOn::Kind;
  EXPECT_EQ(ReadRetryOn(""), (RetryOn{K::kFailure, {}, {}}));
  EXPECT_EQ(ReadRetryOn(" failure "), (RetryOn{K::kFailure, {}, {}}));
  EXPECT_EQ(ReadRetryOn("time  limit"), (RetryOn{K::kTimeLimit, {}, {}}));
  // Blanks and tabs part the statuses and their order is kept; a comma does not part them, so
  // "exit 3,4" is refused below.
  EXPECT_EQ(ReadRetryOn("exit 3 75\t0"), (RetryOn{K::kExit, {3, 75, 0}, {}}));
  EXPECT_EQ(ReadRetryOn("slurm OUT_OF_MEMORY  TIMEOUT"),
            (RetryOn{K::kSlurm, {}, {"OUT_OF_MEMORY", "TIMEOUT"}}));
  // The word alone stands for the five states a list may name.
  EXPECT_EQ(
      ReadRetryOn(" slurm "),
      (RetryOn{
          K::kSlurm, {}, {"OUT_OF_MEMORY", "TIMEOUT", "NODE_FAIL", "PREEMPTED", "CANCELLED"}}));
  for (const char* bad : {"exit", "exit 256", "exit -1", "exit 3,4", "Failure", "timelimit",
                          "failure time limit", "always", "slurm FAILED", "slurm out_of_memory",
                          "slurm TIMEOUT,NODE_FAIL", "Slurm TIMEOUT"})
    EXPECT_FALSE(ReadRetryOn(bad)) << bad;
}

TEST(AttemptRule, DelaysGrowByTheFactorAndNeverPassADay) {
  AttemptRule rule;
  rule.retries = 100;
  rule.delay_s = 60;
  rule.backoff = 1.5;
  // The argument is the number of the coming attempt and the count is in milliseconds: 60 s before
  // attempt 2, 60 * 1.5 = 90 s before 3, 60 * 1.5 * 1.5 = 135 s before 4.
  EXPECT_EQ(rule.DelayBefore(2).count(), 60000);
  EXPECT_EQ(rule.DelayBefore(3).count(), 90000);
  EXPECT_EQ(rule.DelayBefore(4).count(), 135000);
  rule.backoff = 10;
  // Uncapped, this would be 60 * 10^99 seconds, far beyond any integer type; the wait stops at
  // 86400 s.
  EXPECT_EQ(rule.DelayBefore(101).count(), 86400000);
  rule.delay_s = 0;
  EXPECT_EQ(rule.DelayBefore(50).count(), 0);
}

// The typed job: a run refuses a line whose attempt cells hold no valid value, naming the
// attribute; the check finds the same.
TEST(AttemptRule, TheJobSpecRefusesBadCellsNamingTheAttribute) {
  struct Case {
    int column;
    std::string text, finding;
  };
  const std::vector<Case> cases = {
      {kColRetries, "101", "retries \"101\" is not a whole number from 0 to 100"},
      {kColRetryDelay, "1h", "retry_delay \"1h\" is not a whole number of seconds from 0 to 86400"},
      {kColRetryBackoff, "0", "retry_backoff \"0\" is not a number from 1 to 10"},
      {kColRetryOn, "exit x",
       "retry_on \"exit x\" is none of failure, time limit, exit <status> ... (0 to 255), slurm "
       "<state> ... (OUT_OF_MEMORY, TIMEOUT, NODE_FAIL, PREEMPTED, CANCELLED)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    JobLineTable table;
    const std::int32_t r = table.AppendRow();
    for (Cell& cell : table.RowAt(r)) cell = std::string();
    table.At(kColNumber, r) = "7";
    table.At(kColDescription, r) = "seven";
    table.At(kColType, r) = "Stage Loader";
    table.At(kColActive, r) = "true";
    table.At(kColStopOnError, r) = "false";
    table.At(kColRetries, r) = "2";
    // Must follow the valid "2" above: the case for kColRetries writes the same cell, and in the
    // other order its bad text would be lost.
    table.At(c.column, r) = c.text;
    const JobSpec spec = BuildJobSpec(table, table.JobLineCount(), {"d", "a", "u", "logs", ""});
    EXPECT_FALSE(spec.lines[0].attempts);
    // The run's refusal is the finding's text behind the row, counted from 1, and the number from
    // the cell.
    EXPECT_EQ(spec.run_rejection, "row 1 (job line 7): " + c.finding);
    ASSERT_EQ(spec.findings.size(), 1u);
    EXPECT_EQ(spec.findings[0].text, c.finding);
    EXPECT_EQ(spec.findings[0].topic, JobSpecFinding::Topic::kAttempts);
    EXPECT_TRUE(spec.findings[0].error());
  }
}

}  // namespace
}  // namespace zeljob
