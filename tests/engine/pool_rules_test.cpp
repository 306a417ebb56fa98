// Pools on the fake executor: a line starts only while a slot of its pool is free, counted with
// every other holder of the slot files; the cap and the pools both hold; a pool's waiting lines
// start in job order; an unknown pool or a planted slot file fails the line's start; a stop
// ends the wait. Slot files and their locks are real, in a scratch folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/job_check.h"
#include "engine/run_job.h"
#include "platform/slot_locks.h"
#include "support/fake_run_fixture.h"

namespace zeljob {
namespace {

using test::Ends;
using test::LineSpec;

class PoolTest : public test::FakeRunTest {
 protected:
  PoolTest() { description_ = "Pools"; }
  void SetUp() override {
    FakeRunTest::SetUp();
    UseRegistry(
        "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Pools]\n"
        "\"ERP\"=\"2\"\n\"CRM\"=dword:00000001\n\"Broken\"=\"two\"\n");
    UseSlotFolder();
  }

  LineSpec Line(const std::string& nr, int ms, const std::string& pool) {
    LineSpec l = FakeRunTest::Line(nr, {Ends(ms, "ok")});
    l.pool = pool;
    return l;
  }
};

// Five lines of a pool of two, one of a pool of one, one without a pool, under a cap of four:
// never more than two of the pool at once, they start in job order as slots free, and the
// lines of other pools do not wait for them.
TEST_F(PoolTest, SlotsAndTheCapBothHoldAndAPoolStartsInJobOrder) {
  std::vector<LineSpec> lines;
  for (int nr = 10; nr <= 50; nr += 10) lines.push_back(Line(std::to_string(nr), 300, "ERP"));
  lines.push_back(Line("60", 100, "crm"));  // the registry's names match in any letter case
  lines.push_back(Line("70", 100, "CRM"));
  lines.push_back(Line("80", 100, ""));
  EXPECT_EQ(Run(lines, "4"), 0);
  EXPECT_EQ(MostAtOnce({"p10", "p20", "p30", "p40", "p50"}), 2);
  EXPECT_EQ(MostAtOnce({"p60", "p70"}), 1);
  EXPECT_LE(fake_.MostAtOnce(), 4);
  EXPECT_EQ(fake_.TimeOf("start", "p60"), 0);
  EXPECT_EQ(fake_.TimeOf("start", "p80"), 0);
  EXPECT_EQ(fake_.TimeOf("start", "p70"), 100);
  EXPECT_EQ(fake_.TimeOf("start", "p30"), 300);
  EXPECT_EQ(fake_.TimeOf("start", "p50"), 600);
  std::vector<std::string> erp_starts;
  for (const std::string& e : Seen("start "))
    if (e != "start 60" && e != "start 70" && e != "start 80") erp_starts.push_back(e);
  EXPECT_EQ(erp_starts,
            (std::vector<std::string>{"start 10", "start 20", "start 30", "start 40", "start 50"}));
  EXPECT_EQ(std::count(events_.log.begin(), events_.log.end(),
                       "pool 30 waits for pool ERP (2 of 2 in use)"),
            1);  // told once
  EXPECT_EQ(fake_.NowMs(), 900);
}

// A pool of one slot: line 10 fails and waits a second for its next attempt. It gives its slot
// back meanwhile, so that line 20 starts at once; the due attempt then waits for the slot, is
// told so again, and takes it before line 30, which has waited longer but comes later in the job.
TEST_F(PoolTest, ALineWaitingForItsNextAttemptGivesItsSlotBackAndWaitsAgainInJobOrder) {
  LineSpec l5 = Line("5", 50, "CRM");
  LineSpec l10 = Line("10", 100, "CRM");
  fake_.Program(l10.own_batch_file, {Ends(100, "failure"), Ends(100, "ok")});
  l10.retries = "1";
  l10.retry_delay = "1";
  LineSpec l20 = Line("20", 3000, "CRM");
  LineSpec l30 = Line("30", 100, "CRM");
  EXPECT_EQ(Run({l5, l10, l20, l30}), 0);
  EXPECT_EQ(MostAtOnce({"p5", "p10", "p20", "p30"}), 1);
  EXPECT_EQ(fake_.TimeOf("start", "p10"), 50);
  EXPECT_EQ(fake_.TimeOf("start", "p20"), 150);      // in the failed attempt's delay
  EXPECT_EQ(fake_.TimeOf("start", "p10", 1), 3150);  // due at 1150, its slot free at 3150
  EXPECT_EQ(fake_.TimeOf("start", "p30"), 3250);
  EXPECT_EQ(Seen("pool "),
            (std::vector<std::string>{"pool 10 waits for pool CRM (1 of 1 in use)",
                                      "pool 20 waits for pool CRM (1 of 1 in use)",
                                      "pool 30 waits for pool CRM (1 of 1 in use)",
                                      "pool 10 waits for pool CRM (1 of 1 in use)"}));
}

// Another holder of the slot files (another run) has both slots: the line waits, with nothing
// of its own run running, and starts when that holder gives a slot back.
TEST_F(PoolTest, ASlotHeldElsewhereHoldsTheLineUntilItIsGivenBack) {
  SlotLocks other(dir_ / "slots");
  int first = -1, second = -1;
  std::string why;
  ASSERT_EQ(other.TryTake("erp", 2, first, why), SlotLocks::Take::kTaken);
  ASSERT_EQ(other.TryTake("erp", 2, second, why), SlotLocks::Take::kTaken);
  fake_.At(25000, [&] { other.Release("erp", first); });
  EXPECT_EQ(Run({Line("10", 100, "ERP")}), 0);
  EXPECT_GE(fake_.TimeOf("start", "p10"), 25000);
  EXPECT_EQ(Seen("pool "), std::vector<std::string>{"pool 10 waits for pool ERP (2 of 2 in use)"});
  EXPECT_EQ(Seen("failed to start").size(), 0u);
}

TEST_F(PoolTest, AStopRequestEndsTheWait) {
  SlotLocks other(dir_ / "slots");
  int slot = -1;
  std::string why;
  ASSERT_EQ(other.TryTake("crm", 1, slot, why), SlotLocks::Take::kTaken);
  fake_.At(5000, [&] { stop_.RequestByUser(); });
  EXPECT_EQ(Run({Line("10", 100, "CRM")}), 2);
  EXPECT_EQ(fake_.Count("start", "p10"), 0);
  EXPECT_EQ(fake_.NowMs(), 5000);
}

// A pool the registry does not name, one with a count that is none, a name that cannot be a
// file's, and a slot file planted as a link: each line fails to start with the reason, and the
// run goes on with the others.
TEST_F(PoolTest, ALineWhosePoolCannotBeUsedFailsToStartWithTheReason) {
  std::filesystem::create_symlink(dir_ / "elsewhere", dir_ / "slots/erp.1.slot");
  auto follower = Line("50", 100, "");
  follower.wait = "10";
  EXPECT_EQ(Run({Line("10", 100, "DWH"), Line("20", 100, "Broken"), Line("30", 100, "../x"),
                 Line("40", 100, "ERP"), follower}),
            1);
  const std::string key = "(HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Pools)";
  EXPECT_EQ(Seen("nostart "),
            (std::vector<std::string>{"nostart 10", "nostart 20", "nostart 30", "nostart 40"}));
  const std::string report = test::ReadFile(test::FindInFolder(run_folder_, "_RepDef.txt"));
  for (const std::string& reason :
       {"the pool DWH is not named in the registry " + key,
        "the pool Broken has \"two\" slots in the registry " + key +
            ", not a whole number from 1 to 1000",
        std::string("the pool name \"../x\" may hold only letters, digits, \"_\", \"-\" and "
                    "\".\" (at most 64, not starting with \".\")"),
        "the slot file " + (dir_ / "slots/erp.1.slot") + " is a link"})
    EXPECT_NE(report.find(reason), std::string::npos) << reason;
  EXPECT_EQ(fake_.Count("start", "p50"), 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "elsewhere"));
}

// The check names a pool the registry does not know as an error of the line, and is content with
// a known one in any letter case.
TEST_F(PoolTest, TheCheckFindsAnUnknownPool) {
  const JobLineTable table =
      test::MakeTable({Line("10", 0, "DWH"), Line("20", 0, "erp"), Line("30", 0, "")});
  const JobCheck check = CheckJob(
      test::JobOf(table, {"Pools", dir_ / "admin.htm", dir_ / "user.htm", dir_ / "log", ""}), "",
      CurrentCheckSetting());
  std::vector<std::string> pool_findings;
  for (const CheckFinding& f : check.findings)
    if (f.text.find("pool") != std::string::npos) pool_findings.push_back(f.Printed());
  EXPECT_EQ(pool_findings,
            std::vector<std::string>{"line 10: error: the pool DWH is not named in the registry "
                                     "(HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Pools): the line "
                                     "fails to start"});
  EXPECT_EQ(CheckExitStatus(check), 4);
}

}  // namespace
}  // namespace zeljob
