// The run record and --resume, through the program: a failed line mended and resumed, a
// stopped run resumed, runs killed at random moments and resumed until done, and the records
// that may not be resumed. Every record these runs write is checked against the schema when the
// scratch folder goes (test_files).
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "engine/run_metrics.h"
#include "support/resume_fixture.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;

// The failing line is mended in the job file; the resume starts it and the lines that never ran
// for it (stopped by it, skipped by it), and nothing that ended OK.
TEST_F(ResumeTest, FailedLineMendedThenResumedRunsOnlyWhatDidNotEndOk) {
  struct Case {
    const char* what;
    std::vector<LineSpec> lines;  // line 20 fails first
    std::map<std::string, int> runs_first;
    int exit_first;
  };
  const std::vector<Case> cases = {
      {"stop on error",
       {Tool("10", "Stage Loader", 50, Counter("10")),
        With(Tool("20", "Stage Loader", 600, Counter("20"), "failure"), &LineSpec::stop_on_error,
             "true"),
        With(Tool("30", "Refresh Aggregates", 50, Counter("30")), &LineSpec::wait, "20"),
        With(Tool("40", "Verify Quality", 50, Counter("40")), &LineSpec::wait, "10")},
       {{"10", 1}, {"20", 1}, {"30", 0}, {"40", 1}},
       2},
      {"skip on error",
       {Tool("10", "Stage Loader", 900, Counter("10")),
        With(Tool("20", "Stage Loader", 50, Counter("20"), "failure"), &LineSpec::skip_on_error,
             "30"),
        With(Tool("30", "Refresh Aggregates", 50, Counter("30")), &LineSpec::wait, "10"),
        With(Tool("40", "Verify Quality", 50, Counter("40")), &LineSpec::wait, "20")},
       {{"10", 1}, {"20", 1}, {"30", 0}, {"40", 1}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string nr : {"10", "20", "30", "40"}) fs::remove(Counter(nr));
    // A job file name that is not UTF-8: the record keeps it byte for byte.
    const std::string job = WriteJob("night\xe9.xml", c.lines);
    std::set<std::string> before = Records();
    ASSERT_EQ(Run({job}), c.exit_first);
    for (const auto& [nr, runs] : c.runs_first) EXPECT_EQ(Runs(nr), runs) << "line " << nr;
    const std::string first = NewRecord(before);
    ASSERT_FALSE(first.empty());
    const RunRecord first_record = ReadRecord(first);
    EXPECT_EQ(first_record.job_file, job);
    EXPECT_EQ(first_record.state, "finished");
    EXPECT_EQ(LineStates(first_record)[20], "failed");

    std::vector<LineSpec> mended = c.lines;
    mended[1].options = Tool("20", "Stage Loader", 50, Counter("20")).options;
    WriteJob("night\xe9.xml", mended);
    before = Records();
    ASSERT_EQ(Run({"--resume", first}), 0) << test::ReadFile(dir_ / "stderr.txt");
    EXPECT_EQ(Runs("10"), 1);
    EXPECT_EQ(Runs("20"), 2);
    EXPECT_EQ(Runs("30"), 1);
    EXPECT_EQ(Runs("40"), 1);
    const std::string second = NewRecord(before);
    ASSERT_FALSE(second.empty());
    const RunRecord record = ReadRecord(second);
    EXPECT_EQ(record.resumes_record, first);
    EXPECT_EQ(record.resumes_run_id, first_record.run_id);
    const std::map<std::int64_t, std::string> states = LineStates(record);
    EXPECT_EQ(states.at(10), "reused");
    EXPECT_EQ(states.at(20), "ok");
    EXPECT_EQ(states.at(30), "ok");
    EXPECT_EQ(states.at(40), "reused");
    // Every line is in the report: the reused ones as OK with the earlier run's log.
    const std::vector<std::string> admin = AdminInputOf(second);
    const std::string earlier_folder = fs::path(first).parent_path().string() + "/";
    const std::string earlier_id = first_record.run_id;
    for (const std::string nr : {"10", "20", "30", "40"}) {
      EXPECT_EQ(std::count_if(admin.begin(), admin.end(),
                              [&](const std::string& l) { return l.starts_with("Tool " + nr); }),
                1)
          << "line " << nr;
    }
    EXPECT_NE(std::find(admin.begin(), admin.end(), "Tool 10 (Stage Loader)  :  OK"), admin.end());
    EXPECT_NE(
        std::find(admin.begin(), admin.end(), earlier_folder + earlier_id + "_10StageLoad_Log.txt"),
        admin.end());
    EXPECT_NE(std::find(admin.begin(), admin.end(),
                        "Taken From\t: the earlier run " + earlier_id + " (" + first + ")"),
              admin.end());
  }
}

// A stop leaves line 20 running; the resume names its tool, waits for it and takes its OK
// outcome instead of starting it again, then runs what never ran.
TEST_F(ResumeTest, StoppedRunResumedWaitsForTheToolItLeftRunning) {
  LineSpec l20 = Tool("20", "Stage Loader", 6000, Counter("20"));
  l20.wait = "10";
  LineSpec l30 = Tool("30", "Refresh Aggregates", 50, Counter("30"));
  l30.wait = "20";
  const std::string job =
      WriteJob("stop.xml", {Tool("10", "Stage Loader", 50, Counter("10")), l20, l30});
  Program p = StartZeljob({job}, dir_);
  ASSERT_TRUE(test::AwaitStderr(p, "line 20 started", 60));
  ::kill(p.pid, SIGTERM);
  ASSERT_EQ(WaitExit(p), 2);
  const std::set<std::string> records = Records();
  ASSERT_EQ(records.size(), 1u);
  const std::string first = *records.begin();
  const RunRecord stopped = ReadRecord(first);
  EXPECT_EQ(stopped.state, "stopped");
  EXPECT_EQ(LineStates(stopped)[20], "running");
  EXPECT_EQ(LineStates(stopped)[30], "not run");

  // The run folder holds exactly one record, so the folder names it.
  Program resume = StartZeljob({"--resume", fs::path(first).parent_path().string()}, dir_);
  EXPECT_EQ(WaitExit(resume), 0) << test::ReadFile(resume.stderr_path);
  const std::string err = test::ReadFile(resume.stderr_path);
  EXPECT_NE(err.find("line 20: its tool from the resumed run still runs (pid "), std::string::npos)
      << err;
  EXPECT_EQ(Runs("10"), 1);
  EXPECT_EQ(Runs("20"), 1);
  EXPECT_EQ(Runs("30"), 1);
  const std::string second = NewRecord(records);
  const std::map<std::int64_t, std::string> states = LineStates(ReadRecord(second));
  EXPECT_EQ(states.at(10), "reused");
  EXPECT_EQ(states.at(20), "reused");
  EXPECT_EQ(states.at(30), "ok");
}

// SIGKILL at random moments, each time resuming the newest record, until a run ends by itself:
// no line that ended OK runs twice, and none is lost. The whole of it is done over and over.
TEST_F(ResumeTest, KilledAtRandomMomentsAndResumedRunsEveryLineOnce) {
  const std::vector<std::string> numbers = {"10", "20", "30", "40", "50", "60", "70", "80"};
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> moment_ms(0, 500);
  int kills = 0;
  for (int repetition = 0; repetition < 8; ++repetition) {
    SCOPED_TRACE("repetition " + std::to_string(repetition));
    std::vector<LineSpec> lines;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      fs::remove(Counter(numbers[i]));
      LineSpec l = Tool(numbers[i], i % 2 ? "Refresh Aggregates" : "Stage Loader",
                        40 + 60 * static_cast<int>((i + repetition) % 5), Counter(numbers[i]));
      if (i >= 2) l.wait = numbers[i - 2];  // two chains side by side
      lines.push_back(l);
    }
    const std::string job = WriteJob("killed.xml", lines);
    std::string newest;
    int exit_status = -1;
    for (int round = 0; round < 60 && exit_status != 0; ++round) {
      const std::set<std::string> before = Records();
      const std::vector<std::string> args = newest.empty()
                                                ? std::vector<std::string>{job}
                                                : std::vector<std::string>{"--resume", newest};
      Program p = StartZeljob(args, dir_);
      // The last rounds are let run to their end.
      if (round < 50) {
        std::this_thread::sleep_for(std::chrono::milliseconds(moment_ms(random)));
        ::kill(p.pid, SIGKILL);
      }
      exit_status = WaitExit(p);
      ASSERT_TRUE(exit_status == 0 || exit_status == 128 + SIGKILL)
          << exit_status << "\n"
          << test::ReadFile(p.stderr_path);
      if (exit_status != 0) ++kills;
      const std::string made = NewRecord(before);
      if (!made.empty()) newest = made;
    }
    ASSERT_EQ(exit_status, 0);
    for (const std::string& nr : numbers) EXPECT_EQ(Runs(nr), 1) << "line " << nr;
    const std::map<std::int64_t, std::string> states = LineStates(ReadRecord(newest));
    ASSERT_EQ(states.size(), numbers.size());
    for (const auto& [nr, state] : states)
      EXPECT_TRUE(state == "ok" || state == "reused") << nr << ": " << state;
    const std::vector<std::string> admin = AdminInputOf(newest);
    for (const std::string& nr : numbers) {
      EXPECT_EQ(std::count_if(admin.begin(), admin.end(),
                              [&](const std::string& l) {
                                return l.starts_with("Tool " + nr + " (") && l.ends_with(":  OK");
                              }),
                1)
          << "line " << nr;
    }
    // Kept for the schema check; the next repetition starts on an empty log folder.
    fs::rename(dir_ / "log", dir_ / ("log" + std::to_string(repetition)));
    fs::create_directory(dir_ / "log");
  }
  EXPECT_GE(kills, 8);  // the runs were really cut short, again and again
}

// The record is in place before the first line starts (its flush to disk may still be going
// on): a first line that copies it finds a whole record of a running run.
TEST_F(ResumeTest, TheRecordIsInPlaceWhenTheFirstLineStarts) {
  const std::string script = dir_ / "copy_record.sh";
  test::WriteFile(script,
                  "#!/bin/sh\n"
                  "found=$(find \"$1\" -name '*_Run.json' ! -name '.*')\n"
                  "[ -n \"$found\" ] && cp \"$found\" \"$2\"\n",
                  true);
  LineSpec first;
  first.nr = "10";
  first.own_batch_file = script;
  first.options = (dir_ / "log") + " " + (dir_ / "seen_Run.json");
  const std::string job = WriteJob("first.xml", {first});
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE(run);
    fs::remove(dir_ / "seen_Run.json");
    fs::remove_all(dir_ / "log");  // so that the one record found is this run's
    fs::create_directory(dir_ / "log");
    ASSERT_EQ(Run({job}), 0) << test::ReadFile(dir_ / "stderr.txt");
    ASSERT_TRUE(fs::exists(dir_ / "seen_Run.json"));
    const RunRecord seen = ReadRecord(dir_ / "seen_Run.json");
    EXPECT_EQ(seen.state, "running");
    EXPECT_EQ(LineStates(seen).count(10), 1u);
  }
}

// Records that may not be resumed: the exit status and the reason on standard error.
TEST_F(ResumeTest, RecordsThatMayNotBeResumedAreRefused) {
  LineSpec slow = Tool("10", "Stage Loader", 30000, Counter("10"));
  const std::string job = WriteJob("slow.xml", {slow});
  Program going = StartZeljob({job}, dir_);
  std::string live;
  test::WaitFor([&] {
    if (!Records().empty()) live = *Records().begin();
    return !live.empty();
  });
  ASSERT_FALSE(live.empty());
  // A copy of the record as it is while the run goes, for the schema check.
  fs::copy_file(live, dir_ / "while_running_Run.json");

  fs::create_directory(dir_ / "two");
  fs::copy_file(live, dir_ / "two/TarkJob~1_Run.json");
  fs::copy_file(live, dir_ / "two/TarkJob~2_Run.json");
  fs::create_directory(dir_ / "none");
  test::WriteFile(dir_ / "none/not json.txt", "x");
  test::WriteFile(dir_ / "bad.json", "{\"format\": \"something else\"}");
  test::WriteFile(dir_ / "v2.json", "{\"format\": \"zeljob-run\", \"version\": 2}");
  test::WriteFile(dir_ / "text.json", "not JSON at all");
  struct Case {
    std::string path;
    int exit_status;
    std::string says;
  };
  const std::vector<Case> cases = {
      {live, 2, "is still going (pid " + std::to_string(going.pid)},
      {dir_ / "two", 3,
       "holds 2 run records, name one of them: TarkJob~1_Run.json TarkJob~2_Run.json"},
      {dir_ / "none", 3, "holds no run record"},
      {dir_ / "missing", 3, "does not exist"},
      {dir_ / "bad.json", 2, "is not a ZelJob run record"},
      {dir_ / "text.json", 2, "is not a ZelJob run record (no JSON"},
      {dir_ / "v2.json", 2, "of a version this program does not read (2; it reads 1)"},
  };
  // The going run's own line has counted itself before any resume is tried.
  EXPECT_TRUE(test::WaitFor([&] { return Runs("10") == 1; }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Program p = StartZeljob({"--resume", c.path}, dir_);
    EXPECT_EQ(WaitExit(p), c.exit_status);
    const std::string err = test::ReadFile(p.stderr_path);
    EXPECT_NE(err.find("the run cannot be resumed: "), std::string::npos) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
  EXPECT_EQ(Runs("10"), 1);  // no refused resume started anything
  // Two stop requests: the second also ends the line still running.
  ::kill(going.pid, SIGTERM);
  ASSERT_TRUE(test::AwaitStderr(going, "stopped by", 60));
  ::kill(going.pid, SIGTERM);
  EXPECT_EQ(WaitExit(going), 2);
  fs::remove_all(dir_ / "two");  // copies of a running record, no longer true
}

// With MetricsFolder set, every run rewrites the job's metrics file; a failed run keeps the
// time of the last success from the file before.
TEST_F(ResumeTest, MetricsFolderGetsTheJobsMetricsAfterEveryRun) {
  const std::string registry = dir_ / "registry.reg";
  test::WriteFile(registry, test::ReadFile(ZELJOB_TEST_REGISTRY) +
                                "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Monitoring]\n"
                                "\"MetricsFolder\"=\"" +
                                (dir_ / "metrics") + "\"\n");
  fs::create_directory(dir_ / "metrics");
  const std::vector<std::string> env = {"ZELJOB_REGISTRY=" + registry};
  const std::string job =
      WriteJob("nightly.xml", {Tool("10", "Stage Loader", 20, Counter("10"), "failure")});
  const std::string prom = RunMetricsPath(dir_ / "metrics", job);
  const std::string labels = "zeljob_job=\"nightly\",job_file=\"" + job + "\"";
  auto value = [&](const std::string& metric) {
    const std::string text = test::ReadFile(prom);
    const std::size_t at = text.find("\n" + metric + "{" + labels + "} ");
    if (at == std::string::npos) return std::string();
    const std::size_t from = text.find("} ", at) + 2;
    return text.substr(from, text.find('\n', from) - from);
  };
  ASSERT_EQ(WaitExit(StartZeljob({job}, dir_, env)), 1);
  EXPECT_EQ(value("zeljob_last_run_exit_status"), "1");
  EXPECT_EQ(value("zeljob_last_success_timestamp_seconds"), "");
  EXPECT_NE(test::ReadFile(prom).find("zeljob_last_run_lines{" + labels + ",state=\"failed\"} 1\n"),
            std::string::npos)
      << test::ReadFile(prom);

  WriteJob("nightly.xml", {Tool("10", "Stage Loader", 20, Counter("10"))});
  ASSERT_EQ(WaitExit(StartZeljob({"--resume", *Records().begin()}, dir_, env)), 0);
  EXPECT_EQ(value("zeljob_last_run_exit_status"), "0");
  const std::string success = value("zeljob_last_success_timestamp_seconds");
  EXPECT_EQ(success, value("zeljob_last_run_end_timestamp_seconds"));
  EXPECT_FALSE(success.empty());

  WriteJob("nightly.xml", {Tool("10", "Stage Loader", 20, Counter("10"), "failure")});
  ASSERT_EQ(WaitExit(StartZeljob({job}, dir_, env)), 1);
  EXPECT_EQ(value("zeljob_last_run_exit_status"), "1");
  EXPECT_EQ(value("zeljob_last_success_timestamp_seconds"), success);
}

}  // namespace
}  // namespace zeljob
