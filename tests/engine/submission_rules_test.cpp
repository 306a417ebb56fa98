// MaxSubmitted and refused submissions on the fake executor: with Slurm, at most MaxSubmitted
// lines' jobs at once, the others waiting in job order and told so once; the job's cap, the
// pools and this limit all hold; bad values reject the run; a job the cluster did not take for a
// per-user limit is submitted again after a growing wait, costs no attempt and fails nothing,
// and a stop ends that wait.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/run_job.h"
#include "engine/run_status.h"
#include "support/fake_run_fixture.h"

namespace zeljob {
namespace {

using test::Ends;
using test::LineSpec;
using test::Refused;

class SubmissionTest : public test::FakeRunTest {
 protected:
  SubmissionTest() { description_ = "Submissions"; }
  void SetUp() override {
    ::unsetenv("ZELJOB_EXECUTOR");
    FakeRunTest::SetUp();
    UseSlotFolder();
    Registry("slurm", "2");
  }

  // The build's registry with this executor and MaxSubmitted (left out when empty).
  void Registry(const std::string& executor, const std::string& max_submitted) {
    std::string cluster =
        "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Cluster]\n\"Executor\"=\"" + executor + "\"\n";
    if (!max_submitted.empty())
      cluster += max_submitted.starts_with("dword:")
                     ? "\"MaxSubmitted\"=" + max_submitted + "\n"
                     : "\"MaxSubmitted\"=\"" + max_submitted + "\"\n";
    UseRegistry(cluster + "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Pools]\n\"ERP\"=\"1\"\n");
  }

  LineSpec Line(const std::string& nr, std::vector<test::FakeRun> runs,
                const std::string& pool = "") {
    LineSpec l = FakeRunTest::Line(nr, std::move(runs));
    l.pool = pool;
    return l;
  }
  LineSpec Line(const std::string& nr, int ms, const std::string& pool = "") {
    return Line(nr, {Ends(ms, "ok")}, pool);
  }
};

// Five lines at once under MaxSubmitted 2: two jobs at a time, the others start in job order
// as places free up, each waiting line told once.
TEST_F(SubmissionTest, AtMostMaxSubmittedJobsAtOnceInJobOrder) {
  std::vector<LineSpec> lines;
  for (int nr = 10; nr <= 50; nr += 10) lines.push_back(Line(std::to_string(nr), 100));
  EXPECT_EQ(Run(lines), kRunWithoutErrors);
  EXPECT_EQ(fake_.MostAtOnce(), 2);
  EXPECT_EQ(fake_.TimeOf("start", "p20"), 0);
  EXPECT_EQ(fake_.TimeOf("start", "p30"), 100);
  EXPECT_EQ(fake_.TimeOf("start", "p40"), 100);
  EXPECT_EQ(fake_.TimeOf("start", "p50"), 200);
  EXPECT_EQ(Seen("start "),
            (std::vector<std::string>{"start 10", "start 20", "start 30", "start 40", "start 50"}));
  EXPECT_EQ(Seen("submission "),
            (std::vector<std::string>{"submission 30", "submission 40", "submission 50"}));
}

// The job's cap, a pool of one and MaxSubmitted all hold; the line is told of the one it waits
// for; a local run knows no MaxSubmitted.
TEST_F(SubmissionTest, TheCapThePoolsAndTheLimitAllHold) {
  struct Case {
    const char* executor;
    const char* cap;
    int most;
    const char* told;  // the prefix of the events of the waiting lines
  } cases[] = {
      {"slurm", "", 2, "submission "},
      {"slurm", "1", 1, "place "},
      {"slurm", "3", 2, "submission "},
      {"local", "", 5, "pool "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.executor) + " cap " + c.cap);
    fake_ = test::FakeExecutor();
    events_.log.clear();
    Registry(c.executor, "2");
    std::vector<LineSpec> lines = {Line("10", 100, "ERP"), Line("20", 100, "ERP")};
    for (int nr = 30; nr <= 60; nr += 10) lines.push_back(Line(std::to_string(nr), 100));
    EXPECT_EQ(Run(lines, c.cap), kRunWithoutErrors);
    EXPECT_EQ(fake_.MostAtOnce(), c.most);
    EXPECT_EQ(MostAtOnce({"p10", "p20"}), 1);
    EXPECT_FALSE(Seen(c.told).empty());
    if (std::string(c.told) != "submission ") {
      EXPECT_TRUE(Seen("submission ").empty());
    }
  }
}

TEST_F(SubmissionTest, AValueThatIsNoWholeNumberInRangeRejectsTheRun) {
  struct Case {
    const char* value;
    bool runs;
  } cases[] = {{"0", false},      {"abc", false},   {"-1", false},
               {"100001", false}, {"2 3", false},   {"dword:00000000", false},
               {" 3 ", true},     {"100000", true}, {"dword:00000003", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    fake_ = test::FakeExecutor();
    events_.log.clear();
    Registry("slurm", c.value);
    const std::int16_t status = Run({Line("10", 100)});
    EXPECT_EQ(fake_.Count("start", "p10"), c.runs ? 1 : 0);
    EXPECT_EQ(status, c.runs ? kRunWithoutErrors : kRunFatal);
    if (!c.runs) {
      ASSERT_EQ(Seen("rejected ").size(), 1u);
      EXPECT_NE(Seen("rejected ")[0].find(
                    "HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Cluster\\MaxSubmitted: MaxSubmitted"),
                std::string::npos)
          << Seen("rejected ")[0];
      EXPECT_NE(Seen("rejected ")[0].find("is not a whole number from 1 to 100000"),
                std::string::npos);
    }
  }
}

// A job refused twice for a per-user limit is submitted again 3 s, then 6 s later; the line
// then runs as any line, costs no attempt, fails nothing; its follower waits for it; it holds
// no submission place while it waits, so the next line takes it.
TEST_F(SubmissionTest, ARefusedJobIsSubmittedAgainAfterAGrowingWait) {
  LineSpec refused =
      Line("10", {Refused("AssocMaxSubmitJobLimit"), Refused("QOSMaxSubmitJobPerUserLimit"),
                  Ends(100, "failure"), Ends(100, "ok")});
  refused.retries = "1";
  LineSpec follower = Line("20", 100);
  follower.wait = "10";
  Registry("slurm", "1");
  LineSpec other = Line("30", 1000);
  EXPECT_EQ(Run({refused, follower, other}), kRunWithoutErrors);
  EXPECT_EQ(Seen("refused "),
            (std::vector<std::string>{"refused 10 AssocMaxSubmitJobLimit 3000 ms #1",
                                      "refused 10 QOSMaxSubmitJobPerUserLimit 6000 ms #2"}));
  EXPECT_EQ(fake_.TimeOf("start", "p10", 0), 0);
  EXPECT_EQ(fake_.TimeOf("start", "p30"), 10);  // the refused job left its place
  EXPECT_EQ(fake_.TimeOf("start", "p10", 1), 3010);
  EXPECT_EQ(fake_.TimeOf("start", "p10", 2), 9020);
  EXPECT_EQ(fake_.Count("start", "p10"), 4);
  // The refusals were no attempts: the one that failed was the first, the one after it the
  // second and last.
  const auto& starts = fake_.Log();
  std::vector<std::string> attempts;
  for (const auto& h : starts)
    if (h.what == "start" && h.program == "p10")
      for (const std::string& e : h.environment)
        if (e.starts_with("ZELJOB_ATTEMPT=")) attempts.push_back(e);
  EXPECT_EQ(attempts, (std::vector<std::string>{"ZELJOB_ATTEMPT=1", "ZELJOB_ATTEMPT=1",
                                                "ZELJOB_ATTEMPT=1", "ZELJOB_ATTEMPT=2"}));
  EXPECT_GT(fake_.TimeOf("start", "p20"), fake_.TimeOf("start", "p10", 3));
  EXPECT_TRUE(Seen("failed").empty());
}

TEST_F(SubmissionTest, TheWaitGrowsToFiveMinutesAndAStopEndsIt) {
  Registry("slurm", "");
  fake_.At(20 * 60 * 1000, [&] { stop_.RequestByUser(); });
  EXPECT_EQ(Run({Line("10", {Refused("AssocMaxSubmitJobLimit")})}), kRunFatal);
  std::vector<std::string> waits;
  for (const std::string& e : Seen("refused 10 "))
    waits.push_back(e.substr(e.find("Limit ") + 6, e.find(" ms") - e.find("Limit ") - 6));
  ASSERT_GE(waits.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(waits.begin(), waits.begin() + 8),
            (std::vector<std::string>{"3000", "6000", "12000", "24000", "48000", "96000", "192000",
                                      "300000"}));
  EXPECT_EQ(waits.back(), "300000");
  // Nothing starts after the stop, which the run's end followed at once.
  EXPECT_LE(fake_.TimeOf("start", "p10", fake_.Count("start", "p10") - 1), 20 * 60 * 1000);
  EXPECT_EQ(fake_.NowMs(), 20 * 60 * 1000);
}

}  // namespace
}  // namespace zeljob
