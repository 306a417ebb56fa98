// A line's attempts through RunJob on the fake executor: the delays and their growth on the
// virtual clock (an hour costs nothing), which failures are tried again, the rules applied once
// to the last attempt, no place held under the cap while waiting, a stop that ends the wait, a
// time limit per attempt, the environment each attempt gets, and every attempt in the record.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/run_job.h"
#include "engine/run_record.h"
#include "support/fake_run_fixture.h"

namespace zeljob {
namespace {

using test::Concat;
using test::Ends;
using test::FakeRun;
using test::LineSpec;

constexpr int kHour = 3600 * 1000;

FakeRun Exits(int ms, int status) {
  FakeRun run = Ends(ms);
  run.exit_status = status;
  return run;
}

class AttemptTest : public test::FakeRunTest {
 protected:
  // Line `nr`, whose program "p<nr>" plays `runs`, tried `retries` more times `delay` s apart.
  LineSpec Line(const std::string& nr, std::vector<FakeRun> runs, const std::string& retries = "",
                const std::string& delay = "", bool status = true) {
    LineSpec l = FakeRunTest::Line(nr, std::move(runs), status);
    l.retries = retries;
    l.retry_delay = delay;
    return l;
  }

  // The run, with its record read.
  std::int16_t Run(const std::vector<LineSpec>& lines, const std::string& cap = "") {
    const std::int16_t status = FakeRunTest::Run(lines, cap);
    std::string reason;
    EXPECT_TRUE(ReadRunRecord(test::FindInFolder(run_folder_, "_Run.json"), record_, reason))
        << reason;
    return status;
  }

  int StartAt(const std::string& nr, int k) const { return fake_.TimeOf("start", "p" + nr, k); }
  const RecordLine& Recorded(std::int32_t number) const {
    for (const RecordLine& l : record_.lines)
      if (l.number == number) return l;
    ADD_FAILURE() << "no line " << number << " in the record";
    return record_.lines.front();
  }

  RunRecord record_;
};

TEST_F(AttemptTest, AFailedLineIsTriedAgainAfterGrowingDelaysAsTheSameLine) {
  FakeRun failure = Exits(100, 0), ok = Exits(100, 0);
  failure.status = "failure";
  ok.status = "ok";
  auto a = Line("10", {failure, failure, ok}, "3", "60");
  a.retry_backoff = "2.5";
  auto b = Line("20", {Ends(0, "ok")});
  b.wait = "10";
  EXPECT_EQ(Run({a, b}), 0);
  ASSERT_EQ(Starts("10"), 3);
  EXPECT_EQ(StartAt("10", 0), 0);
  EXPECT_EQ(StartAt("10", 1), 100 + 60000);                       // the delay
  EXPECT_EQ(StartAt("10", 2), 100 + 60000 + 100 + 150000);        // times the backoff
  EXPECT_EQ(StartAt("20", 0), 100 + 60000 + 100 + 150000 + 100);  // after the last attempt only
  // One line, its report block of the last attempt: no retry copies.
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), Block("10", "OK"), Block("20", "OK")}));
  const RecordLine& line = Recorded(10);
  EXPECT_EQ(line.state, LineState::Ok);
  ASSERT_EQ(line.attempts.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(line.attempts[i].attempt, static_cast<int>(i) + 1);
    EXPECT_EQ(line.attempts[i].state, i < 2 ? LineState::Failed : LineState::Ok);
    EXPECT_EQ(line.attempts[i].exit_status, 0);
    EXPECT_FALSE(line.attempts[i].signal);
  }
  EXPECT_EQ(line.start, line.attempts[2].start);  // the line itself tells its last attempt
  EXPECT_TRUE(Recorded(20).attempts.empty());     // a line without retries lists none
}

TEST_F(AttemptTest, TheRulesApplyOnceToTheLastAttempt) {
  auto a = Line("10", {Ends(0, "failure")}, "2", "5");
  a.skip_on_error = "20";
  a.repeat_on_error = "30";
  auto b = Line("20", {Ends(0, "ok")});
  b.wait = "10";
  auto c = Line("30", {Ends(0, "ok")});
  c.wait = "10";
  auto stop = Line("40", {Ends(0, "failure")}, "1", "3600");
  stop.stop_on_error = "true";
  stop.wait = "10";
  EXPECT_EQ(Run({a, b, c, stop}), 2);
  EXPECT_EQ(Starts("10"), 3);
  EXPECT_EQ(Starts("20"), 0);  // skipped once all three attempts failed
  EXPECT_EQ(Starts("30"), 2);  // itself and one retry copy, made by the last attempt alone
  // Stop on error stops the run only after the second attempt, an hour later.
  EXPECT_EQ(Starts("40"), 2);
  EXPECT_GE(fake_.TimeOf("start", "p40", 1), kHour);
  EXPECT_EQ(Recorded(10).attempts.size(), 3u);
  EXPECT_EQ(Recorded(10).state, LineState::Failed);
  EXPECT_EQ(Recorded(20).state, LineState::Skipped);
}

TEST_F(AttemptTest, WhichFailuresAreTriedAgain) {
  struct Case {
    const char* name;
    const char* retry_on;
    FakeRun first;
    bool status;  // the line has a status file
    const char* time_limit;
    int attempts;
  };
  FakeRun stuck = Exits(test::kNever, 0);
  const Case cases[] = {
      {"failure: a failed status", "", Ends(0, "failure"), true, "", 2},
      {"failure: its time limit", "failure", stuck, true, "5", 2},
      {"failure: never a failed start", "",
       [] {
         FakeRun r;
         r.fails_to_start = true;
         return r;
       }(),
       true, "", 1},  // listed, though its program never ran
      {"time limit: a failed status is not", "time limit", Ends(0, "failure"), true, "", 1},
      {"time limit: its time limit", "time limit", stuck, true, "5", 2},
      {"exit: a listed status fails the line", "exit 3 75", Exits(0, 75), false, "", 2},
      {"exit: another status is no failure", "exit 3 75", Exits(0, 1), false, "", 1},
      {"exit: a failure with another status", "exit 75",
       [] {
         FakeRun r = Exits(0, 1);
         r.status = "failure";
         return r;
       }(),
       true, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_ = {};
    auto l = Line("10", {c.first, Ends(0, "ok")}, "1", "", c.status);
    l.retry_on = c.retry_on;
    l.time_limit = c.time_limit;
    Run({l});
    const std::vector<RecordAttempt>& attempts = Recorded(10).attempts;
    ASSERT_EQ(attempts.size(), static_cast<std::size_t>(c.attempts));
    EXPECT_EQ(Starts("10"), attempts[0].state == LineState::FailedToStart ? 0 : c.attempts);
    if (std::string(c.time_limit) == "5") {
      EXPECT_EQ(attempts[0].state, LineState::Ended);
      EXPECT_EQ(attempts[0].signal, SIGTERM);
      EXPECT_EQ(attempts[0].reason, "time limit of 5 s reached");
      EXPECT_EQ(StartAt("10", 1), 5000);  // the limit ran from the first attempt's start
    }
    if (std::string(c.name) == "exit: a listed status fails the line") {
      EXPECT_EQ(attempts[0].exit_status, 75);
      EXPECT_EQ(attempts[0].reason, "its program ended with exit status 75");
    }
    std::filesystem::remove_all(dir_ / "log");
    std::filesystem::create_directory(dir_ / "log");
  }
}

// Slurm's end state of a failed attempt is its reason, and retry_on slurm tries again only
// for the states it names; an answer that comes late is waited for, within its bound.
TEST_F(AttemptTest, SlurmEndStatesAreReasonsAndWhatRetryOnSlurmTriesAgain) {
  auto failed_as = [](const char* state, int lag_ms = 0) {
    FakeRun r = Ends(100, "failure");
    SlurmStepEnd end;
    end.job_id = "4711";
    end.step_id = "0";
    end.node_list = "vm";
    end.state = state;
    end.max_rss = 4187593114LL;
    end.elapsed_s = 600;
    r.slurm = end;
    r.accounting_lag_ms = lag_ms;
    return r;
  };
  struct Case {
    const char* name;
    const char* retry_on;
    FakeRun first;
    int attempts;
    const char* reason;
  };
  const Case cases[] = {
      {"out of memory, named", "slurm OUT_OF_MEMORY TIMEOUT", failed_as("OUT_OF_MEMORY"), 2,
       "Slurm: out of memory (MaxRSS 3.9 GB)"},
      {"a time limit, not named", "slurm OUT_OF_MEMORY", failed_as("TIMEOUT"), 1,
       "Slurm: time limit reached (after 00:10:00)"},
      {"every Slurm state when none is named", "slurm", failed_as("NODE_FAIL"), 2,
       "Slurm: node failure (vm)"},
      {"a plain failure is no Slurm state", "slurm", failed_as("FAILED"), 1, ""},
      {"retry_on failure keeps the reason", "", failed_as("PREEMPTED"), 2, "Slurm: preempted"},
      {"an answer 2 s late is waited for", "slurm CANCELLED", failed_as("CANCELLED", 2000), 2,
       "Slurm: cancelled"},
      {"one that never comes is not, beyond its bound", "slurm",
       failed_as("CANCELLED", test::kNever), 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_ = {};
    auto l = Line("10", {c.first, Ends(100, "ok")}, "1");
    l.retry_on = c.retry_on;
    auto after = Line("20", {Ends(0, "ok")});
    after.wait = "10";
    Run({l, after});
    const RecordLine& line = Recorded(10);
    ASSERT_EQ(line.attempts.size(), static_cast<std::size_t>(c.attempts));
    EXPECT_EQ(line.attempts[0].reason, c.reason);
    EXPECT_EQ(line.attempts[0].slurm.has_value(), c.first.accounting_lag_ms < test::kNever);
    if (c.attempts == 1) {
      EXPECT_EQ(line.reason, c.reason);
      if (*c.reason != '\0') {  // and its report block says so
        EXPECT_NE(std::find(admin_.begin(), admin_.end(), std::string("Reason\t: ") + c.reason),
                  admin_.end());
      }
    }
    // The follower waited no longer than the answer (or its bound) for the line's end.
    const int lag = std::min(c.first.accounting_lag_ms, 5000);
    EXPECT_LE(StartAt("20", 0) - 100 * c.attempts, lag + 500);
    std::filesystem::remove_all(dir_ / "log");
    std::filesystem::create_directory(dir_ / "log");
  }
}

TEST_F(AttemptTest, ALineWaitingForItsNextAttemptHoldsNoPlaceUnderTheCap) {
  auto a = Line("10", {Ends(100, "failure"), Ends(100, "ok")}, "1", "3600");
  auto b = Line("20", {Ends(1000, "ok")});
  auto c = Line("30", {Ends(1000, "ok")});
  EXPECT_EQ(Run({a, b, c}, "1"), 0);
  EXPECT_EQ(fake_.MostAtOnce(), 1);
  EXPECT_EQ(StartAt("20", 0), 100);  // the place 10 left while it waits
  EXPECT_EQ(StartAt("30", 0), 1100);
  EXPECT_EQ(StartAt("10", 1), 100 + kHour);  // no earlier, though places were free
}

TEST_F(AttemptTest, AStopRequestEndsTheWaitAndNoAttemptStartsAfterIt) {
  auto a = Line("10", {Ends(100, "failure")}, "5", "3600");
  auto b = Line("20", {Ends(0, "ok")});
  b.wait = "10";
  fake_.At(600000, [this] { stop_.RequestBySignal(SIGTERM); });
  EXPECT_EQ(Run({a, b}), 2);
  EXPECT_EQ(Starts("10"), 1);
  EXPECT_EQ(Starts("20"), 0);
  EXPECT_LT(fake_.NowMs(), kHour);  // the wait ended at the request
  const RecordLine& line = Recorded(10);
  EXPECT_EQ(line.state, LineState::Failed);
  EXPECT_EQ(line.attempts.size(), 1u);
  EXPECT_NE(line.reason.find("no further attempt: the run was stopped"), std::string::npos)
      << line.reason;
  EXPECT_EQ(Recorded(20).state, LineState::NotRun);
}

TEST_F(AttemptTest, EachAttemptIsToldItsRunLineAndAttempt) {
  auto a = Line("10", {Ends(0, "failure"), Ends(0, "ok")}, "1");
  auto b = Line("20", {Ends(0, "ok")});
  EXPECT_EQ(Run({a, b}), 0);
  std::vector<std::vector<std::string>> seen;
  for (const auto& h : fake_.Log())
    if (h.what == "start") seen.push_back(h.environment);
  ASSERT_EQ(seen.size(), 3u);
  const std::string folder = run_folder_;
  const std::string id = record_.run_id;
  auto entries = [&](const char* line, const char* attempt) {
    return std::vector<std::string>{"ZELJOB_RUN_ID=" + id, "ZELJOB_RUN_FOLDER=" + folder,
                                    std::string("ZELJOB_LINE=") + line,
                                    std::string("ZELJOB_ATTEMPT=") + attempt};
  };
  EXPECT_EQ(seen[0], entries("10", "1"));
  EXPECT_EQ(seen[1], entries("20", "1"));
  EXPECT_EQ(seen[2], entries("10", "2"));
}

}  // namespace
}  // namespace zeljob

namespace zeljob {
namespace {

TEST_F(AttemptTest, AnAttemptASecondStopEndsIsTheLastOneListed) {
  auto a = Line("10", {Ends(100, "failure"), Ends(test::kNever)}, "3", "1");
  fake_.At(5000, [this] { stop_.RequestByUser(); });
  fake_.At(5500, [this] { stop_.RequestByUser(); });
  EXPECT_EQ(Run({a}), 2);
  EXPECT_EQ(Starts("10"), 2);
  const RecordLine& line = Recorded(10);
  EXPECT_EQ(line.state, LineState::Ended);
  ASSERT_EQ(line.attempts.size(), 2u);
  EXPECT_EQ(line.attempts[1].state, LineState::Ended);
  EXPECT_EQ(line.attempts[1].reason.rfind("stopped: ended by a second stop request", 0), 0u)
      << line.attempts[1].reason;
}

}  // namespace
}  // namespace zeljob
