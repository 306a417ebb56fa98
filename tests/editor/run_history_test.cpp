// The run history from run record fixtures in a real log folder: which runs are listed, their
// order, counts and durations, records that cannot be read, and line durations against the run
// before.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/run_history.h"

#include "engine/run_record.h"
#include "jobfile/job_file.h"
#include "model/job_document.h"
#include "support/engine_test_support.h"
#include "support/run_record_fixture.h"
#include "support/test_files.h"
#include "support/zeljob_process.h"

namespace zeljob {
namespace {

using test::Record;
using test::TempDir;
using test::WriteFile;

struct History {
  TempDir dir;
  std::string log = dir / "log";
  std::string job = dir / "jobs/nightly.xml";
  std::string Place(const std::string& folder, const std::string& run_id, const std::string& text) {
    std::filesystem::create_directories(log + "/" + folder);
    const std::string path = log + "/" + folder + "/" + run_id + "_Run.json";
    WriteFile(path, text);
    return path;
  }
};

TEST(RunHistory, ListsTheRunsOfThisJobNewestFirst) {
  History h;
  std::filesystem::create_directories(h.dir / "jobs");
  WriteFile(h.job, "<x/>");
  // Three runs of the job; the second one's clock was an hour behind (another offset), so by
  // instant it is the newest although its local time reads earliest.
  h.Place(
      "20261220_020000", "TarkJob~1",
      Record(h.job, "2026-12-20T02:00:00.000+01:00", "2026-12-20T02:30:10.500+01:00", "finished",
             "Finished without errors",
             {{10, 0, "ok", "2026-12-20T02:00:01.000+01:00", "2026-12-20T02:10:01.000+01:00"},
              {20, 0, "ok", "2026-12-20T02:10:01.000+01:00", "2026-12-20T02:30:00.000+01:00"}}));
  h.Place(
      "20261221_013000", "TarkJob~2",
      Record(h.job, "2026-12-21T01:30:00.000+00:00", "2026-12-21T01:31:00.000+00:00", "finished",
             "Finished with error(s)",
             {{10, 0, "ok", "2026-12-21T01:30:00.000+00:00", "2026-12-21T01:30:30.000+00:00"},
              {20, 0, "failed", "2026-12-21T01:30:30.000+00:00", "2026-12-21T01:30:40.000+00:00"},
              {30, 20, "failed to start", "2026-12-21T01:30:40.000+00:00",
               "2026-12-21T01:30:40.000+00:00"},
              {40, 0, "skipped", nullptr, nullptr}}));
  h.Place("20261221_020000", "TarkJob~3",
          Record(h.dir.path().string() + "/jobs/../jobs/nightly.xml",
                 "2026-12-21T02:00:00.250+01:00", nullptr, "running", nullptr,
                 {{10, 0, "running", "2026-12-21T02:00:01.000+01:00", nullptr}}));
  // Another job's run in the same log folder, a broken record, a record of a later version,
  // a folder without a record and a stray file.
  h.Place("20261221_030000", "TarkJob~4",
          Record(h.dir / "jobs/other.xml", "2026-12-21T03:00:00.000+01:00", nullptr, "running",
                 nullptr, {}));
  const std::string broken =
      h.Place("20261221_040000", "TarkJob~5", "{\"format\": \"zeljob-run\",");
  const std::string later =
      h.Place("20261221_050000", "TarkJob~6",
              Record(h.job, "2026-12-21T05:00:00.000+01:00", nullptr, "running", nullptr, {}, 2));
  std::filesystem::create_directories(h.log + "/20261219_010000");
  WriteFile(h.log + "/notes_Run.json", "{}");

  const RunHistoryListing listing = ListRunHistory(h.log, h.job);
  ASSERT_EQ(listing.runs.size(), 3u);
  EXPECT_EQ(listing.runs[0].run_id, "TarkJob~00");  // 01:30Z is 02:30+01:00
  EXPECT_EQ(listing.runs[1].run_folder, h.log + "/20261221_020000/");
  EXPECT_EQ(listing.runs[2].record_path, h.log + "/20261220_020000/TarkJob~1_Run.json");

  const HistoryRun& failed = listing.runs[0];
  EXPECT_EQ(failed.result, "Finished with error(s)");
  EXPECT_EQ(failed.lines_ok, 1);
  EXPECT_EQ(failed.lines_failed, 2);
  EXPECT_EQ(failed.exit_status, 1);
  ASSERT_TRUE(failed.seconds);
  EXPECT_DOUBLE_EQ(*failed.seconds, 60);
  EXPECT_EQ(failed.job_description, "Nightly \xc3\xa4 \"load\"");
  EXPECT_EQ(failed.admin_report, "/r/admin.htm");
  EXPECT_TRUE(failed.admin_made);
  EXPECT_FALSE(failed.user_made);

  const HistoryRun& running = listing.runs[1];
  EXPECT_EQ(running.state, "running");
  EXPECT_FALSE(running.seconds);
  EXPECT_EQ(running.result, "");
  EXPECT_FALSE(running.exit_status);
  EXPECT_DOUBLE_EQ(*listing.runs[2].seconds, 30 * 60 + 10.5);

  ASSERT_EQ(listing.unreadable.size(), 2u);  // a record outside a run folder is not looked at
  std::string all;
  for (const std::string& u : listing.unreadable) all += u + "\n";
  EXPECT_NE(all.find(broken + ": "), std::string::npos) << all;
  EXPECT_NE(all.find(later + ": is a ZelJob run record of a version"), std::string::npos) << all;

  // Without a bound job file: every run of the folder.
  EXPECT_EQ(ListRunHistory(h.log, "").runs.size(), 4u);
  EXPECT_TRUE(ListRunHistory(h.dir / "missing", h.job).runs.empty());
  // The records made to be refused would fail the check of every record a test leaves.
  std::filesystem::remove(broken);
  std::filesystem::remove(later);
  std::filesystem::remove(h.log + "/notes_Run.json");
}

TEST(RunHistory, LineDurationsAgainstThePreviousRun) {
  HistoryRun before, now;
  before.lines = {{10, 0, "", "", LineState::Ok, "", 600.0},
                  {20, 0, "", "", LineState::Ok, "", 1199.0},
                  {50, 20, "", "", LineState::Ok, "", 5.0}};
  now.lines = {
      {10, 0, "", "", LineState::Ok, "", 30.0},
      {20, 0, "", "", LineState::Failed, "", 10.0},
      {50, 20, "", "", LineState::Ok, "", std::nullopt},
      {60, 0, "", "", LineState::Ok, "", 1.0},
      {50, 0, "", "", LineState::Ok, "", 2.0}};  // number 50 as a line of the job: no match
  const std::vector<LineComparison> c = CompareWithPrevious(now, &before);
  ASSERT_EQ(c.size(), 5u);
  EXPECT_EQ(c[0].line, &now.lines[0]);
  EXPECT_DOUBLE_EQ(*c[0].previous_seconds, 600);
  EXPECT_DOUBLE_EQ(*c[0].change_seconds, -570);
  EXPECT_DOUBLE_EQ(*c[1].change_seconds, -1189);
  EXPECT_DOUBLE_EQ(*c[2].previous_seconds, 5);
  EXPECT_FALSE(c[2].change_seconds);
  EXPECT_FALSE(c[3].previous_seconds);
  EXPECT_FALSE(c[4].previous_seconds);
  EXPECT_FALSE(CompareWithPrevious(now, nullptr)[0].previous_seconds);

  // A resumed run's reused line has the earlier run's times: it is not set against them.
  HistoryRun resumed;
  resumed.lines = {{10, 0, "", "", LineState::Reused, "", 600.0},
                   {20, 0, "", "", LineState::Ok, "", 1199.0}};
  const std::vector<LineComparison> r = CompareWithPrevious(resumed, &before);
  EXPECT_FALSE(r[0].previous_seconds);
  EXPECT_FALSE(r[0].change_seconds);
  EXPECT_DOUBLE_EQ(*r[1].change_seconds, 0);
}

TEST(RunHistory, InstantsAndDurationTexts) {
  EXPECT_EQ(ParseIsoInstant("1970-01-01T00:00:00Z"), 0);
  EXPECT_EQ(ParseIsoInstant("1970-01-01T01:00:00.5+01:00"), 500);
  EXPECT_EQ(ParseIsoInstant("2026-12-21T18:12:20.123-05:30"), 1797896540123);
  for (const char* bad : {"", "2026-12-21", "2026-12-21T18:12:20", "2026-12-21T18:12:20.+01:00",
                          "2026-13-01T00:00:00Z", "2026-12-21T18:12:20Zx"})
    EXPECT_FALSE(ParseIsoInstant(bad)) << bad;
  EXPECT_EQ(DurationText(std::nullopt), "");
  EXPECT_EQ(DurationText(12.34), "12.3 s");
  EXPECT_EQ(DurationText(245), "4 min 05 s");
  EXPECT_EQ(DurationText(3725), "1 h 02 min");
  const struct {
    std::optional<double> change;
    const char* text;
  } changes[] = {{std::nullopt, ""},   {0.0, "same"},
                 {0.04, "same"},       {-0.04, "same"},
                 {0.06, "+0.1 s"},     {-72, "\u22121 min 12 s"},
                 {245, "+4 min 05 s"}, {-3725, "\u22121 h 02 min"}};
  for (const auto& c : changes) EXPECT_EQ(DurationChangeText(c.change), c.text);
}

// Two real runs of a job with a line that fails: their own records, listed newest first.
// The runs whose folders a later run removed (KeepRuns) are named by the record of the run that
// removed them; a folder it could not remove is not.
TEST(RunHistory, SaysWhichRunRemovedAFolder) {
  History h;
  RunRecord record;
  record.run_id = "TarkJob~9";
  record.job_file = h.job;
  record.host = "h";
  record.pid = 42;
  record.start = "2026-12-22T02:00:00.000+01:00";
  record.end = "2026-12-22T02:01:00.000+01:00";
  record.state = "finished";
  record.result = "Finished without errors";
  record.exit_status = 0;
  record.removed_runs = {{h.log + "/20261220_020000/",
                          {"TarkJob~1", "TarkJob~2"},
                          "2026-12-20T02:00:00.000+01:00",
                          true,
                          "beyond KeepRuns 1"},
                         {h.log + "/20261219_020000/",
                          {"TarkJob~0"},
                          "2026-12-19T02:00:00.000+01:00",
                          false,
                          "beyond KeepRuns 1; not removed: x: Permission denied"}};
  h.Place("20261222_020000", "TarkJob~9", RunRecordText(record));
  const RunHistoryListing listing = ListRunHistory(h.log, h.job);
  ASSERT_EQ(listing.runs.size(), 1u);
  EXPECT_EQ(listing.removed, std::vector<std::string>{
                                 h.log + "/20261220_020000/ (TarkJob~1, TarkJob~2): removed by the "
                                         "run TarkJob~9 (beyond KeepRuns 1)"});
}

TEST(RunHistory, ListsRealRunsFromTheirRecords) {
  TempDir dir;
  test::LogSocket log(dir / "log.sock");
  JobDocument doc;
  doc.JobDescription = "History job";
  doc.LogFile = dir / "admin.htm";
  doc.UserFile = dir / "user.htm";
  doc.LogFileDir = dir / "log";
  std::filesystem::create_directories(doc.LogFileDir);
  const char* lines[][3] = {{"10", "-sleep 10", ""}, {"20", "-sleep 10 -outcome failure", "10"}};
  for (const auto& l : lines) {
    JobLineTable::Row& row = doc.Table.RowAt(doc.Table.AppendRow());
    row[kColNumber] = Cell(l[0]);
    row[kColDescription] = Cell("step");
    row[kColType] = Cell("Stage Loader");
    row[kColOptions] = Cell(l[1]);
    row[kColWait] = Cell(l[2]);
    row[kColStopOnError] = Cell("false");
    row[kColActive] = Cell("true");
  }
  const std::string job = dir / "history job.xml";
  ASSERT_TRUE(Export(doc, job, false));
  for (int run = 0; run < 2; ++run) EXPECT_EQ(test::WaitExit(test::StartZeljob({job}, dir)), 1);

  const RunHistoryListing listing = ListRunHistory(doc.LogFileDir, job);
  EXPECT_TRUE(listing.unreadable.empty());
  ASSERT_EQ(listing.runs.size(), 2u);
  EXPECT_GE(*listing.runs[0].start_ms, *listing.runs[1].start_ms);
  for (const HistoryRun& run : listing.runs) {
    EXPECT_EQ(run.state, "finished");
    EXPECT_EQ(run.result, "Finished with error(s)");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.lines_ok, 1);
    EXPECT_EQ(run.lines_failed, 1);
    EXPECT_TRUE(run.admin_made);
    EXPECT_EQ(run.admin_report, doc.LogFile);
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_TRUE(run.lines[1].seconds);
  }
  const std::vector<LineComparison> c = CompareWithPrevious(listing.runs[0], &listing.runs[1]);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_TRUE(c[0].change_seconds);
}

}  // namespace
}  // namespace zeljob
