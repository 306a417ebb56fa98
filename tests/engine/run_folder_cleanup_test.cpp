// The run folders a run removes after its reports (KeepRuns, KeepDays): only this job's own, by
// their run records, of the user the program runs as, not of a run still going, never through a
// link; and a folder that cannot be removed is told.
#include "engine/run_folder_cleanup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/run_events.h"
#include "engine/run_record.h"
#include "platform/process_probe.h"
#include "support/other_user.h"
#include "support/test_files.h"
#include "util/iso_time.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class Removals : public RunEvents {
 public:
  void RunFolderRemoved(const RecordRemovedRun& folder) override { told.push_back(folder); }
  std::vector<RecordRemovedRun> told;
};

class RunFolderCleanupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(Log());
    job_ = dir_ / "job.xml";
    test::WriteFile(job_, "<job/>");
  }

  std::string Log() const { return dir_ / "log"; }

  // A run folder `name` below `parent` holding the finished record of a run of `job_file`
  // that started at `start`.
  static std::string RunFolderOf(const std::string& parent, const std::string& name,
                                 const std::string& job_file, WallTime start,
                                 const std::string& state = "finished") {
    const std::string folder = parent + "/" + name;
    fs::create_directories(folder);
    RunRecord record;
    record.run_id = "TarkJob~" + name.substr(9);
    record.job_file = job_file;
    record.host = HostName();
    record.boot_id = BootId();
    record.pid = 1;
    record.start = IsoTime(start);
    record.state = state;
    if (state == "running") {
      record.pid = ::getpid();
      record.pid_start = ProcessStartTicks(::getpid()).value_or(0);
    } else {
      record.end = IsoTime(start + 1min);
      record.result = "Finished without errors";
      record.exit_status = 0;
    }
    record.run_folder = folder + "/";
    test::WriteFile(folder + "/" + record.run_id + kRunRecordSuffix, RunRecordText(record));
    return folder;
  }

  std::string RunFolder(const std::string& name, WallTime start = std::chrono::system_clock::now(),
                        const std::string& state = "finished") {
    return RunFolderOf(Log(), name, job_, start, state);
  }

  std::vector<RecordRemovedRun> CleanUp(const std::string& own, int keep_runs, int keep_days,
                                        WallTime now = std::chrono::system_clock::now()) {
    Removals removals;
    CleanUpRunFolders({Log(), job_, Log() + "/" + own + "/", keep_runs, keep_days, now}, removals);
    return removals.told;
  }

  test::TempDir dir_;
  std::string job_;
};

TEST_F(RunFolderCleanupTest, OnlyThisJobsOwnEndedRunFoldersBeyondKeepRunsGo) {
  fs::create_directory(dir_ / "outside");
  test::WriteFile(dir_ / "outside/precious.txt", "keep me");
  // Name: what is in it; whether it is to be there afterwards.
  std::map<std::string, bool> stays;
  RunFolder("20270101_000001");
  stays["20270101_000001"] = false;
  RunFolder("20270101_000002");
  stays["20270101_000002"] = false;
  // Links in a folder that goes are removed as names, never followed.
  const std::string linked = RunFolder("20270101_000003");
  fs::create_symlink(dir_ / "outside/precious.txt", linked + "/log.txt");
  fs::create_symlink(dir_ / "outside", linked + "/folder");
  fs::create_directories(linked + "/sub/deeper");
  test::WriteFile(linked + "/sub/deeper/file.txt", "x");
  stays["20270101_000003"] = false;
  RunFolderOf(Log(), "20270101_000004", dir_ / "other.xml", std::chrono::system_clock::now());
  stays["20270101_000004"] = true;  // another job's
  fs::create_directory(Log() + "/20270101_000005");
  test::WriteFile(Log() + "/20270101_000005/TarkJob~5_RepDef.txt", "");
  stays["20270101_000005"] = true;  // a run without record
  RunFolder("20270101_000006", std::chrono::system_clock::now(), "running");
  stays["20270101_000006"] = true;  // its run still goes (this very process)
  // A link named like a run folder, to a folder of this job elsewhere.
  RunFolderOf(dir_ / "outside", "20261231_000000", job_, std::chrono::system_clock::now());
  fs::create_directory_symlink(dir_ / "outside/20261231_000000", Log() + "/20270101_000007");
  stays["20270101_000007"] = true;
  RunFolder("20270101_000008");
  stays["20270101_000008"] = true;  // the newest but this run's: KeepRuns 2 keeps it
  RunFolder("20270101_000009");
  stays["20270101_000009"] = true;  // this run's own
  // A folder of two runs, one of them another job's, is not this job's alone.
  const std::string shared = RunFolder("20270101_000000");
  RunFolderOf(Log(), "20270101_000010", dir_ / "other.xml", std::chrono::system_clock::now());
  fs::rename(Log() + "/20270101_000010/TarkJob~000010_Run.json",
             shared + "/TarkJob~000010_Run.json");
  fs::remove(Log() + "/20270101_000010");
  stays["20270101_000000"] = true;
  const test::OtherUser other;
  if (::geteuid() == 0 && other.ok()) {
    const std::string theirs = RunFolder("20261201_000000");
    ASSERT_EQ(::chown(theirs.c_str(), other.uid(), other.gid()), 0);
    stays["20261201_000000"] = true;  // another user's
  }

  const std::vector<RecordRemovedRun> told = CleanUp("20270101_000009", 2, 0);
  for (const auto& [name, stay] : stays)
    EXPECT_EQ(fs::exists(fs::symlink_status(Log() + "/" + name)), stay) << name;
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[0].run_folder, Log() + "/20270101_000003/");  // newest first
  EXPECT_EQ(told[0].run_ids, std::vector<std::string>{"TarkJob~000003"});
  EXPECT_TRUE(told[0].removed);
  EXPECT_EQ(told[0].reason, "beyond KeepRuns 2");
  EXPECT_EQ(test::ReadFile(dir_ / "outside/precious.txt"), "keep me");
  EXPECT_TRUE(fs::exists(dir_ / "outside/20261231_000000/TarkJob~000000_Run.json"));
}

TEST_F(RunFolderCleanupTest, KeepDaysRemovesTheFoldersOfOlderRuns) {
  const WallTime now = std::chrono::system_clock::now();
  RunFolder("20270101_000001", now - 49h);
  RunFolder("20270102_000001", now - 47h);
  RunFolder("20270103_000001", now - 1h);
  const std::vector<RecordRemovedRun> told = CleanUp("20270103_000001", 0, 2, now);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].run_folder, Log() + "/20270101_000001/");
  EXPECT_EQ(told[0].reason, "older than KeepDays 2");
  EXPECT_EQ(told[0].start, IsoTime(now - 49h));
  EXPECT_FALSE(fs::exists(Log() + "/20270101_000001"));
  EXPECT_TRUE(fs::exists(Log() + "/20270102_000001"));
  // Without limits nothing is even looked at.
  EXPECT_TRUE(CleanUp("20270103_000001", 0, 0, now + 1000h).empty());
}

// A folder that cannot be emptied is told with the reason and left as it is; the next one is
// still removed. Permissions hold back every user but root, so root plays another user.
TEST_F(RunFolderCleanupTest, AFolderThatCannotBeRemovedIsTold) {
  const test::OtherUser other;
  const bool as_other = ::geteuid() == 0;
  if (as_other && !other.ok()) GTEST_SKIP() << "no free user id";
  if (as_other) {
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    for (const std::string& path : {dir_.path().string(), Log(), job_})
      ASSERT_EQ(::chown(path.c_str(), other.uid(), other.gid()), 0);
  }
  const auto body = [this] {
    const std::string stuck = RunFolder("20270101_000001");
    fs::create_directory(stuck + "/locked");
    test::WriteFile(stuck + "/locked/file.txt", "x");
    ::chmod((stuck + "/locked").c_str(), 0500);
    RunFolder("20270101_000002");
    RunFolder("20270101_000003");
    const std::vector<RecordRemovedRun> told = CleanUp("20270101_000003", 1, 0);
    ::chmod((stuck + "/locked").c_str(), 0700);
    if (told.size() != 2) return 1;
    if (!told[0].removed || fs::exists(Log() + "/20270101_000002")) return 2;
    if (told[1].removed || !fs::exists(stuck + "/locked/file.txt")) return 3;
    if (told[1].reason !=
        "beyond KeepRuns 1; not removed: 20270101_000001/locked/file.txt: "
        "Permission denied")
      return 4;
    return 0;
  };
  EXPECT_EQ(as_other ? other.Do(body) : body(), 0);
}

}  // namespace
}  // namespace zeljob
