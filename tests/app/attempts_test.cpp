// Attempts in real runs of the program: a tool line tried again writes fresh log and status files
// named for each attempt, the progress lines name every attempt, the record lists them with
// their files and no delay is shorter than the job says; each attempt's program finds its run,
// line and attempt in its environment.
#include <filesystem>
#include <string>

#include "engine/run_record.h"
#include "support/command_line_fixture.h"
#include "util/iso_time.h"

namespace zeljob {
namespace {

class AttemptsTest : public CommandLineTest {
 protected:
  // The record of the one run below the log folder.
  RunRecord Record() {
    RunRecord record;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "log")) {
      const std::string path = test::FindInFolder(entry.path().string(), "_Run.json");
      std::string reason;
      if (path.empty()) continue;
      EXPECT_TRUE(ReadRunRecord(path, record, reason)) << reason;
    }
    return record;
  }
};

TEST_F(AttemptsTest, AToolLineTriedAgainWritesFilesOfEachAttemptAndNamesThem) {
  LineSpec line;
  line.nr = "10";
  line.description = "Load";
  line.type = "Stage Loader";
  line.options = "-sleep 10 -failuntil 3 -counter \"" + (dir_ / "count.txt") + "\"";
  line.retries = "3";
  line.retry_delay = "1";
  WriteJob("job.xml", {line});
  Program p = StartZeljob({dir_ / "job.xml"}, dir_);
  EXPECT_EQ(WaitExit(p), 0);
  const std::string err = test::ReadFile(p.stderr_path);
  EXPECT_NE(err.find("line 10 (attempt 1 of 4) started: Load (Stage Loader)"), std::string::npos)
      << err;
  EXPECT_NE(err.find("line 10 (attempt 1 of 4) FAILED; attempt 2 of 4 in 1 s: Load"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("line 10 (attempt 3 of 4) finished OK"), std::string::npos) << err;
  EXPECT_EQ(err.find("attempt 4 of 4"), std::string::npos) << err;

  const RunRecord record = Record();
  ASSERT_EQ(record.lines.size(), 1u);
  const RecordLine& l = record.lines[0];
  ASSERT_EQ(l.attempts.size(), 3u);
  const std::string first = l.attempts[0].log_file;
  EXPECT_TRUE(first.ends_with("_10StageLoad_Log.txt")) << first;
  for (int k = 0; k < 3; ++k) {
    const RecordAttempt& a = l.attempts[static_cast<std::size_t>(k)];
    EXPECT_EQ(a.state, k < 2 ? LineState::Failed : LineState::Ok);
    // A fresh log of its own for every attempt, the second on named for it.
    const std::string expected =
        k == 0 ? first
               : first.substr(0, first.size() - 4) + "_Att" + std::to_string(k + 1) + ".txt";
    EXPECT_EQ(a.log_file, expected);
    EXPECT_TRUE(test::FileExists(a.log_file)) << a.log_file;
    if (k > 0) {
      const auto waited = *ParseIsoWallTime(a.start) -
                          *ParseIsoWallTime(l.attempts[static_cast<std::size_t>(k - 1)].end);
      EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), 1000);
    }
  }
  EXPECT_EQ(l.log_file, l.attempts[2].log_file);  // the line tells its last attempt
  EXPECT_TRUE(l.status_file.ends_with("_10StageLoad_Stat_Att3.txt")) << l.status_file;
  EXPECT_EQ(test::ReadFile(l.status_file).substr(0, 2), "ok");
  // The report block includes the last attempt's log.
  const std::vector<std::string> admin = AdminInput();
  EXPECT_NE(std::find(admin.begin(), admin.end(), l.attempts[2].log_file), admin.end());
}

TEST_F(AttemptsTest, EachAttemptsProgramFindsItsRunLineAndAttemptInItsEnvironment) {
  const std::string seen = dir_ / "seen.txt";
  test::WriteFile(dir_ / "env.sh",
                  "#!/bin/sh\necho \"$ZELJOB_RUN_ID|$ZELJOB_RUN_FOLDER|$ZELJOB_LINE|"
                  "$ZELJOB_ATTEMPT\" >> '" +
                      seen + "'\n[ \"$ZELJOB_ATTEMPT\" = 2 ] || exit 75\n",
                  true);
  LineSpec line;
  line.nr = "20";
  line.own_batch_file = dir_ / "env.sh";
  line.retries = "2";
  line.retry_on = "exit 75";  // the script has no status file: its exit status tells
  WriteJob("job.xml", {line});
  // A value of the program's own environment does not reach the line.
  Program p = StartZeljob({dir_ / "job.xml"}, dir_, {"ZELJOB_ATTEMPT=99"});
  EXPECT_EQ(WaitExit(p), 0);
  const RunRecord record = Record();
  const std::string head = record.run_id + "|" + record.run_folder + "|20|";
  EXPECT_EQ(test::ReadFile(seen), head + "1\n" + head + "2\n");
  ASSERT_EQ(record.lines.size(), 1u);
  ASSERT_EQ(record.lines[0].attempts.size(), 2u);
  EXPECT_EQ(record.lines[0].attempts[0].exit_status, 75);
  EXPECT_EQ(record.lines[0].attempts[0].reason, "its program ended with exit status 75");
  EXPECT_EQ(record.lines[0].attempts[1].exit_status, 0);
}

}  // namespace
}  // namespace zeljob
