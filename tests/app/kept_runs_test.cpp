// A real run of a job with KeepRuns: after its reports it removes the job's older run folders,
// says so on standard error and in its run record, and --resume of a removed run says that it
// was removed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/run_record.h"
#include "support/command_line_fixture.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;

class KeptRunsTest : public CommandLineTest {
 protected:
  std::string WriteKeptJob() {
    JobDocument doc;
    doc.JobDescription = "Kept job";
    doc.LogFile = dir_ / "admin.htm";
    doc.UserFile = dir_ / "user.htm";
    doc.LogFileDir = dir_ / "log";
    doc.KeepRuns = "1";
    doc.Table = test::MakeTable({Step("10", "0", "ok")});
    const std::string path = dir_ / "job.xml";
    EXPECT_TRUE(Export(doc, path, false));
    return path;
  }

  // The one run folder below the log folder.
  std::string OnlyRunFolder() const {
    std::string found;
    for (const auto& entry : fs::directory_iterator(dir_ / "log")) {
      EXPECT_TRUE(found.empty()) << entry.path();
      found = entry.path().string();
    }
    return found;
  }
};

TEST_F(KeptRunsTest, ARunRemovesTheOlderRunFoldersOfItsJobAndSaysSo) {
  const std::string job = WriteKeptJob();
  Program first = StartZeljob({job}, dir_);
  ASSERT_EQ(WaitExit(first), 0) << test::ReadFile(first.stderr_path);
  // As if it had run a year ago: the second run then surely gets a folder of its own.
  const std::string old_folder = dir_ / "log/20260101_020000";
  fs::rename(OnlyRunFolder(), old_folder);
  const std::string old_record = test::FindInFolder(old_folder, kRunRecordSuffix);
  const std::string old_id = fs::path(old_record)
                                 .filename()
                                 .string()
                                 .substr(0, fs::path(old_record).filename().string().size() -
                                                std::string(kRunRecordSuffix).size());
  // Another job's folder in the same log folder is never touched.
  fs::create_directory(dir_ / "log/20250101_020000");
  test::WriteFile(dir_ / "log/20250101_020000/notes.txt", "not a run of this job");

  Program second = StartZeljob({job}, dir_);
  ASSERT_EQ(WaitExit(second), 0) << test::ReadFile(second.stderr_path);
  const std::string err = test::ReadFile(second.stderr_path);
  EXPECT_NE(
      err.find("removed the run folder " + old_folder + "/ (" + old_id + "): beyond KeepRuns 1"),
      std::string::npos)
      << err;
  EXPECT_FALSE(fs::exists(old_folder));
  EXPECT_TRUE(fs::exists(dir_ / "log/20250101_020000/notes.txt"));
  fs::remove_all(dir_ / "log/20250101_020000");
  RunRecord record;
  std::string why;
  ASSERT_TRUE(ReadRunRecord(test::FindInFolder(OnlyRunFolder(), kRunRecordSuffix), record, why))
      << why;
  ASSERT_EQ(record.removed_runs.size(), 1u);
  EXPECT_EQ(record.removed_runs[0].run_folder, old_folder + "/");
  EXPECT_EQ(record.removed_runs[0].run_ids, std::vector<std::string>{old_id});
  EXPECT_TRUE(record.removed_runs[0].removed);

  // The removed run, asked for by its folder or its record.
  for (const std::string& asked : {old_folder, old_record}) {
    Program resume = StartZeljob({"--resume", asked}, dir_);
    EXPECT_EQ(WaitExit(resume), 3);
    const std::string said = test::ReadFile(resume.stderr_path);
    EXPECT_NE(said.find("the run cannot be resumed: the run folder " + old_folder +
                        "/ was removed by the run " + record.run_id + " (beyond KeepRuns 1)"),
              std::string::npos)
        << said;
  }
}

}  // namespace
}  // namespace zeljob
