// Whole runs through RunJob with real processes: step scripts as "User Batchfile" programs,
// real run folders, the report input files compared line by line, the log entry received on a
// socket of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/run_job.h"
#include "support/engine_test_support.h"
#include "support/wait_for.h"

namespace zeljob {
namespace {

using test::Concat;
using test::LineBlock;
using test::LineSpec;
using test::SkippedBlock;

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ZELJOB_REGISTRY", ZELJOB_TEST_REGISTRY, 1);
    step_ = test::WriteStepScript(dir_);
    std::filesystem::create_directory(dir_ / "log");
  }
  void TearDown() override { ::unsetenv("ZELJOB_REGISTRY"); }

  // Points the run at a registry file of its own that names `tools` as the tools folder.
  void UseToolsFolder(const std::string& tools) {
    test::WriteRegistryFile(dir_ / "registry.reg", tools);
    ::setenv("ZELJOB_REGISTRY", (dir_ / "registry.reg").c_str(), 1);
  }

  // A step line: runs `secs` seconds and writes the given statuses ("-" for no status file).
  LineSpec Step(const std::string& nr, const std::string& secs, const std::string& statuses) {
    LineSpec l;
    l.nr = nr;
    l.description = "Step " + nr;
    l.own_batch_file = step_;
    l.int_log_file = dir_ / ("log" + nr + ".txt");
    const std::string status = statuses == "-" ? "-" : dir_ / ("status" + nr + ".txt");
    if (statuses != "-") l.int_err_file = status;
    l.options = trace() + " " + nr + " " + secs + " " + status + " " + statuses;
    return l;
  }

  std::int16_t Run(const std::vector<LineSpec>& lines) {
    JobLineTable table = test::MakeTable(lines);
    run_folder_ = dir_ / "log";
    RunControl control;
    control.events = &events_;
    control.stop_request = &stop_;
    const std::int16_t status = RunJob("Nightly", dir_ / "admin.htm", dir_ / "user.htm",
                                       run_folder_, table, table.JobLineCount(), control);
    admin_ = test::ReadReportInput(test::FindInFolder(run_folder_, "_RepDef.txt"));
    user_ = test::ReadReportInput(test::FindInFolder(run_folder_, "_UserDef.txt"));
    trace_ = test::ReadTrace(trace());
    return status;
  }

  std::string trace() const { return dir_ / "trace.txt"; }
  std::string Log(const std::string& nr) const { return dir_ / ("log" + nr + ".txt"); }
  std::vector<std::string> Ok(const std::string& nr) {
    return LineBlock("Step " + nr + " (User Batchfile)", "OK", Log(nr));
  }
  std::vector<std::string> Failed(const std::string& nr) {
    return LineBlock("Step " + nr + " (User Batchfile)", "FAILED", Log(nr));
  }
  std::vector<std::string> Retry(const std::string& nr, const std::string& outcome) {
    return LineBlock("Retry ", outcome, Log(nr));
  }

  test::TempDir dir_;
  test::LogSocket log_{dir_ / "log.sock"};
  std::string step_;
  std::string run_folder_;
  test::RecordingEvents events_;
  StopRequest stop_;
  std::vector<std::string> admin_, user_;
  std::vector<test::TraceEntry> trace_;
};

TEST_F(RunTest, ParallelStartsAndWaitList) {
  // 10 and 20 each go on until the other has started (a minute at most), so they end only
  // when they ran side by side, however slow the machine.
  test::WriteFile(
      dir_ / "pair.sh",
      "#!/bin/sh\n"
      "trace=$1; name=$2; other=$3; status=$4\n"
      "echo \"start $name $(date +%s%N)\" >> \"$trace\"\n"
      "deadline=$(( $(date +%s) + 60 ))\n"
      "until grep -q \"^start $other \" \"$trace\" || [ $(date +%s) -ge $deadline ]; do\n"
      "  sleep 0.01\n"
      "done\n"
      "echo \"end $name $(date +%s%N)\" >> \"$trace\"\n"
      "echo ok > \"$status\"\n",
      true);
  auto paired = [&](const std::string& nr, const std::string& other) {
    LineSpec l = Step(nr, "0", "ok");
    l.own_batch_file = dir_ / "pair.sh";
    l.options = trace() + " " + nr + " " + other + " " + l.int_err_file;
    return l;
  };
  EXPECT_EQ(Run({paired("10", "20"), paired("20", "10"),
                 [&] {
                   auto l = Step("30", "0", "ok");
                   l.wait = "10, 20";
                   return l;
                 }()}),
            0);
  // 10 and 20 overlap; 30 starts only after both have ended.
  EXPECT_LT(test::TraceTime(trace_, "start", "10"), test::TraceTime(trace_, "end", "20"));
  EXPECT_LT(test::TraceTime(trace_, "start", "20"), test::TraceTime(trace_, "end", "10"));
  EXPECT_GT(test::TraceTime(trace_, "start", "30"), test::TraceTime(trace_, "end", "10"));
  EXPECT_GT(test::TraceTime(trace_, "start", "30"), test::TraceTime(trace_, "end", "20"));
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), Ok("10"), Ok("20"), Ok("30")}));
  EXPECT_EQ(user_, test::UserLines("Nightly", "Finished without errors"));
  EXPECT_TRUE(run_folder_.ends_with("/"));
  auto entries = log_.Drain();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0].find("8103"), std::string::npos);
  EXPECT_NE(entries[0].find("ZelJob : Finished without errors\r\nJob Description\t: Nightly"),
            std::string::npos);
}

TEST_F(RunTest, SkipOnSuccessAndOnError) {
  auto a = Step("10", "0", "ok");
  a.skip_on_success = "20, 99";
  auto b = Step("20", "0", "ok");
  b.wait = "10";
  auto c = Step("30", "0", "failure");
  c.skip_on_error = "40,10";  // 10 is done already: left alone
  auto d = Step("40", "0", "ok");
  d.wait = "30";
  EXPECT_EQ(Run({a, b, c, d}), 1);
  EXPECT_EQ(test::TraceCount(trace_, "start", "20"), 0);
  EXPECT_EQ(test::TraceCount(trace_, "start", "40"), 0);
  EXPECT_EQ(admin_,
            Concat({test::AdminHead("Nightly"), Ok("10"), SkippedBlock("Step 20 (User Batchfile)"),
                    Failed("30"), SkippedBlock("Step 40 (User Batchfile)")}));
  EXPECT_EQ(user_, test::UserLines("Nightly", "Finished with error(s)"));
  auto entries = log_.Drain();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0].find("8101"), std::string::npos);
}

TEST_F(RunTest, RepeatOnErrorAndFollowersWaitForTheCopy) {
  auto a = Step("10", "0", "failure ok");
  a.repeat_on_error = "10";
  auto b = Step("20", "0", "ok");
  b.wait = "10";
  EXPECT_EQ(Run({a, b}), 0);
  // The copy (number 30) reads and rewrites line 10's own status file.
  ASSERT_EQ(test::TraceCount(trace_, "start", "10"), 2);
  EXPECT_GT(test::TraceTime(trace_, "start", "20"), test::TraceTime(trace_, "end", "10", 1));
  EXPECT_EQ(admin_,
            Concat({test::AdminHead("Nightly"), Failed("10"), Retry("10", "OK"), Ok("20")}));
  EXPECT_NE(std::find(events_.log.begin(), events_.log.end(), "copy 30 of 10"), events_.log.end());
}

// 20 waits for 30, a number the job does not have until line 15's retry copy takes it: from
// then on 20 waits for that copy.
TEST_F(RunTest, AWaitForANumberThatARetryCopyTakesLaterHoldsTheLine) {
  auto first = Step("5", "1", "ok");
  first.wait = "10";  // starts once the copy is made
  auto fails = Step("10", "0", "failure");
  fails.repeat_on_error = "15";
  auto follower = Step("20", "0", "ok");
  follower.wait = "5, 30";
  EXPECT_EQ(Run({first, fails, Step("15", "2", "-"), follower}), 1);  // ends by its process
  ASSERT_NE(std::find(events_.log.begin(), events_.log.end(), "copy 30 of 15"), events_.log.end());
  ASSERT_EQ(test::TraceCount(trace_, "start", "15"), 2);
  EXPECT_GT(test::TraceTime(trace_, "start", "20"), test::TraceTime(trace_, "end", "15", 1));
}

TEST_F(RunTest, FailedAgainInTheFirstCopyMakesErrors) {
  auto a = Step("10", "0", "failure failure ok");
  a.repeat_on_error = "10";
  EXPECT_EQ(Run({a}), 1);
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), Failed("10"), Retry("10", "FAILED"),
                            Retry("10", "OK")}));
}

TEST_F(RunTest, RepeatOnSuccessAndStatusNamedRepeats) {
  // Lines whose copies may run beside them have no status file: their process decides.
  auto a = Step("10", "0", "-");
  a.repeat_on_success = "20";
  auto b = Step("20", "0.1", "-");
  auto c = Step("30", "0", "10,20");  // fails and names 10 and 20 to repeat
  c.wait = "10,20";
  EXPECT_EQ(Run({a, b, c}), 1);
  // 10's list copies 20 (40); 30's status copies 10 (50) and 20 (60); the copy of 10 has 10's
  // repeat_on_success and copies 20 once more (70).
  EXPECT_EQ(test::TraceCount(trace_, "start", "10"), 2);
  EXPECT_EQ(test::TraceCount(trace_, "start", "20"), 4);
  // 30 waited for 20 and for the copy of 20 made while it waited.
  EXPECT_GT(test::TraceTime(trace_, "start", "30"), test::TraceTime(trace_, "end", "20", 1));
  EXPECT_EQ(admin_,
            Concat({test::AdminHead("Nightly"), Ok("10"), Retry("10", "OK"), Ok("20"),
                    Retry("20", "OK"), Retry("20", "OK"), Retry("20", "OK"), Failed("30")}));
  const std::vector<std::string> copies = {"copy 40 of 20", "copy 50 of 10", "copy 60 of 20",
                                           "copy 70 of 20"};
  std::vector<std::string> seen;
  for (const auto& e : events_.log)
    if (e.starts_with("copy ")) seen.push_back(e);
  EXPECT_EQ(seen, copies);
}

TEST_F(RunTest, StatusNamedRepeatComesBeforeTheSkipListAndSkippedCopiesAreNotReported) {
  // 10 fails naming 20, which makes copy 30 of 20; 10's own skip list then skips that copy,
  // so it never runs and its block is left out after line 20's.
  auto a = Step("10", "0", "20");
  a.skip_on_error = "30";
  auto b = Step("20", "0", "ok");
  b.wait = "10";
  EXPECT_EQ(Run({a, b}), 1);
  EXPECT_EQ(test::TraceCount(trace_, "start", "20"), 1);
  const std::vector<std::string> expected = {"failed 10", "copy 30 of 20", "skip 30"};
  std::vector<std::string> seen;
  for (const auto& e : events_.log)
    if (e.starts_with("failed ") || e.starts_with("copy ") || e.starts_with("skip "))
      seen.push_back(e);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), Failed("10"), Ok("20")}));
}

TEST_F(RunTest, RetryCopyOfARetryCopy) {
  // 10's status names 10: copy 20. The copy's status names 20, its own number: copy 30 of the
  // copy, reported when the collection walk reaches copy 20.
  EXPECT_EQ(Run({Step("10", "0", "10 20 ok")}), 0);
  EXPECT_EQ(test::TraceCount(trace_, "start", "10"), 3);
  const std::vector<std::string> expected_copies = {"copy 20 of 10", "copy 30 of 20"};
  std::vector<std::string> seen;
  for (const auto& e : events_.log)
    if (e.starts_with("copy ")) seen.push_back(e);
  EXPECT_EQ(seen, expected_copies);
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), Failed("10"), Retry("10", "FAILED"),
                            Retry("10", "OK")}));
}

TEST_F(RunTest, RepeatBeyondTheLastNumberIsNotMadeAndTheFailureCounts) {
  auto last = Step("32760", "0", "failure");
  last.repeat_on_error = "32760";  // its copy would need number 32770
  auto after = Step("20", "0", "ok");
  after.wait = "32760";
  EXPECT_EQ(Run({last, after}), 1);
  EXPECT_NE(std::find(events_.log.begin(), events_.log.end(), "nocopy 32760"), events_.log.end());
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), Failed("32760"), Ok("20")}));
}

TEST_F(RunTest, StopOnErrorLeavesRunningLinesOut) {
  auto slow = Step("10", "1", "ok");
  auto bad = Step("20", "0", "failure");
  bad.stop_on_error = "true";
  bad.repeat_on_error = "20";  // not applied: the run stops first
  auto after = Step("30", "0", "ok");
  after.wait = "20";
  EXPECT_EQ(Run({slow, bad, after}), 2);
  EXPECT_EQ(test::TraceCount(trace_, "start", "30"), 0);
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"),
                            LineBlock("Step 20 (User Batchfile)", "FAILED", Log("20"))}));
  EXPECT_EQ(user_, test::UserLines("Nightly", "Finished with fatal error"));
  // The run has left line 10 running; let it end before the scratch folder goes.
  EXPECT_TRUE(
      test::WaitFor([&] { return test::TraceCount(test::ReadTrace(trace()), "end", "10") > 0; }));
}

TEST_F(RunTest, FailedStartsWithAndWithoutStopOnError) {
  for (const char* stop : {"false", "true"}) {
    SCOPED_TRACE(stop);
    auto missing = Step("10", "0", "ok");
    missing.own_batch_file = dir_ / "no such program";
    missing.stop_on_error = stop;
    missing.skip_on_error = "20";  // not applied to a failed start
    auto follower = Step("20", "0", "ok");
    follower.wait = "10";
    std::filesystem::remove_all(dir_ / "log");
    std::filesystem::create_directory(dir_ / "log");
    std::filesystem::remove(trace());
    EXPECT_EQ(Run({missing, follower}), std::string(stop) == "true" ? 2 : 1);
    EXPECT_EQ(test::TraceCount(trace_, "start", "20"), 1);
    EXPECT_EQ(admin_,
              Concat({test::AdminHead("Nightly"),
                      LineBlock("Step 10 (User Batchfile)", "FAILED", Log("10"),
                                "failed to start: its program cannot be started: No such file or "
                                "directory"),
                      Ok("20")}));
  }
}

TEST_F(RunTest, LinesWithoutProgramAndWaitCyclesFailToStart) {
  auto unknown = Step("10", "0", "ok");
  unknown.type = "???";
  auto no_program = Step("20", "0", "ok");
  no_program.own_batch_file = "";
  auto after = Step("30", "0", "ok");
  after.wait = "10,20";
  auto cycle_a = Step("40", "0", "ok");
  cycle_a.wait = "50";
  auto cycle_b = Step("50", "0", "ok");
  cycle_b.wait = "40";
  // Waits for the cycle without being part of it: goes on once the cycle has failed.
  auto after_cycle = Step("60", "0", "ok");
  after_cycle.wait = "50";
  auto self_wait = Step("70", "0", "ok");
  self_wait.wait = "70";
  EXPECT_EQ(Run({unknown, no_program, after, cycle_a, cycle_b, after_cycle, self_wait}), 1);
  EXPECT_EQ(test::TraceCount(trace_, "start", "30"), 1);
  EXPECT_EQ(test::TraceCount(trace_, "start", "40"), 0);
  EXPECT_EQ(test::TraceCount(trace_, "start", "60"), 1);
  EXPECT_EQ(test::TraceCount(trace_, "start", "70"), 0);
  auto block = [&](const std::string& nr, const std::string& type, const std::string& log,
                   const std::string& why) {
    return LineBlock("Step " + nr + " (" + type + ")", "FAILED", log, "failed to start: " + why);
  };
  const std::string none = "it has no program";
  const std::string cycle = "it waits for lines that can never be done";
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), block("10", "???", "", none),
                            block("20", "User Batchfile", Log("20"), none), Ok("30"),
                            block("40", "User Batchfile", Log("40"), cycle),
                            block("50", "User Batchfile", Log("50"), cycle), Ok("60"),
                            block("70", "User Batchfile", Log("70"), cycle)}));
}

TEST_F(RunTest, UnpreparableJobRunsNothingAndIsFatal) {
  auto a = Step("10", "0", "ok");
  auto dup = Step("10", "0", "ok");
  EXPECT_EQ(Run({a, dup}), 2);
  EXPECT_TRUE(trace_.empty());
  const std::string reason =
      "The job cannot be run: row 2: job line number 10 is used by an "
      "earlier active row";
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"),
                            {"<Heading>", reason + "  :  FAILED", "<FileSummary>",
                             "Start Time\t: T", "End Time  \t: T", "</FileSummary>"}}));
  EXPECT_EQ(user_, test::UserLines("Nightly", "Finished with fatal error"));
  EXPECT_EQ(events_.log.front(), "rejected " + reason);
  auto entries = log_.Drain();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0].find("8101"), std::string::npos);
}

TEST_F(RunTest, InactiveLinesAreNotRunAndNotWaitedFor) {
  auto off = Step("10", "0", "ok");
  off.active = "false";
  auto capital = Step("20", "0", "ok");
  capital.active = "True";
  auto on = Step("30", "0", "ok");
  on.wait = "10,20";
  EXPECT_EQ(Run({off, capital, on}), 0);
  EXPECT_EQ(test::TraceCount(trace_, "start", "10") + test::TraceCount(trace_, "start", "20"), 0);
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), Ok("30")}));
}

TEST_F(RunTest, LinesWaitingForLinesStandingAfterThemStartOnePerPass) {
  std::vector<LineSpec> lines;
  for (int nr = 1; nr <= 5; ++nr) {
    auto l = Step(std::to_string(nr), "0", "-");
    if (nr < 5) l.wait = std::to_string(nr + 1);
    lines.push_back(l);
  }
  EXPECT_EQ(Run(lines), 0);
  for (int nr = 1; nr < 5; ++nr) {
    EXPECT_GT(test::TraceTime(trace_, "start", std::to_string(nr)),
              test::TraceTime(trace_, "end", std::to_string(nr + 1)));
  }
  const std::vector<std::string> starts = {"start 5", "start 4", "start 3", "start 2", "start 1"};
  std::vector<std::string> seen;
  for (const auto& e : events_.log)
    if (e.starts_with("start ")) seen.push_back(e);
  EXPECT_EQ(seen, starts);
}

TEST_F(RunTest, ToolLinesWorkInTheRunFolder) {
  auto tool = [](const std::string& nr, const std::string& type, const std::string& options) {
    LineSpec l;
    l.nr = nr;
    l.description = "Tool " + nr;
    l.type = type;
    l.options = options;
    return l;
  };
  auto load = tool("10", "Stage Loader", "-sleep 50");
  auto script = tool("20", "Run Quillon script", "");
  auto verify = tool("30", "Verify Quality", "-failuntil 2 -counter " + (dir_ / "runs.txt"));
  verify.wait = "10,20";
  verify.repeat_on_error = "30";
  auto purge = tool("40", "Hierarchy Purge", "-outcome nostatus");
  purge.wait = "30";
  EXPECT_EQ(Run({load, script, verify, purge}), 1);
  const std::string admin_input = test::FindInFolder(run_folder_, "_RepDef.txt");
  const std::string prefix = admin_input.substr(0, admin_input.size() - 10);  // folder + id + _
  EXPECT_EQ(
      admin_,
      Concat(
          {test::AdminHead("Nightly"),
           LineBlock("Tool 10 (Stage Loader)", "OK", prefix + "10StageLoad_Log.txt"),
           {"<Heading>", "Tool 20 (Run Quillon script)  :  OK", "<FileSummary>", "Start Time\t: T",
            "End Time  \t: T", "</FileSummary>", "<FileInclude>", prefix + "20RunQuillon_Sum.txt",
            "<FileLink Name=\"Detailed Logfile info can be found here\">",
            "\"" + prefix + "20RunQuillon_Log.txt\""},
           LineBlock("Tool 30 (Verify Quality)", "FAILED", prefix + "30QualVer_Log.txt"),
           LineBlock("Retry ", "OK", prefix + "30QualVer_Log_Rpt1.txt"),
           LineBlock("Tool 40 (Hierarchy Purge)", "FAILED", prefix + "40HPurge_Log.txt")}));
  for (const char* file : {"10StageLoad_Log.txt", "20RunQuillon_Sum.txt", "30QualVer_Stat.txt",
                           "30QualVer_Stat_Rpt1.txt", "30QualVer_Log_Rpt1.txt"})
    EXPECT_TRUE(test::FileExists(prefix + file)) << file;
  EXPECT_EQ(test::ReadFile(prefix + "30QualVer_Stat_Rpt1.txt").substr(0, 2), "ok");
  EXPECT_TRUE(test::FileExists(dir_ / "admin.htm"));
  EXPECT_TRUE(test::FileExists(dir_ / "user.htm"));
}

TEST_F(RunTest, QuotesInTheLogDirectoryCannotChangeToolArguments) {
  // Unescaped, the quote would end the status file argument and start new ones.
  const std::string odd = dir_ / "log \" -LogFile \"x";
  std::filesystem::create_directory(odd);
  LineSpec load;
  load.nr = "10";
  load.type = "Stage Loader";
  load.options = "-sleep 10";
  JobLineTable table = test::MakeTable({load});
  std::string run_folder = odd;
  EXPECT_EQ(RunJob("Odd", dir_ / "a.htm", dir_ / "u.htm", run_folder, table, 1), 0);
  const std::string admin_input = test::FindInFolder(run_folder, "_RepDef.txt");
  ASSERT_FALSE(admin_input.empty());
  const std::string prefix = admin_input.substr(0, admin_input.size() - 10);
  EXPECT_EQ(test::ReadFile(prefix + "10StageLoad_Stat.txt").substr(0, 2), "ok");
  EXPECT_TRUE(test::FileExists(prefix + "10StageLoad_Log.txt"));
}

// The calls of a stand-in generator that records each of its calls in a file of its own in
// `calls` (the two reports' calls run at the same time), in the order of their texts.
std::vector<std::string> RecordedCalls(const std::string& calls) {
  std::vector<std::string> texts;
  for (const auto& entry : std::filesystem::directory_iterator(calls))
    texts.push_back(test::ReadFile(entry.path().string()));
  std::sort(texts.begin(), texts.end());
  return texts;
}

TEST_F(RunTest, ReportGeneratorGetsInputTemplateAndReportForEachReport) {
  // A tools folder of our own whose generator records every call; its path holds a blank.
  const std::string tools = dir_ / "my tools";
  std::filesystem::create_directory(tools);
  const std::string calls = dir_ / "calls";
  std::filesystem::create_directory(calls);
  test::WriteFile(tools + "/RepBuilder.exe",
                  "#!/bin/sh\n{ for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"
                  "  [ -f \"$1\" ] && echo input-written; echo end; } > \"$(mktemp '" +
                      calls + "/call.XXXXXX')\"\n",
                  true);
  UseToolsFolder(tools);
  // Only an inactive line: the run still makes both reports.
  auto off = Step("10", "0", "ok");
  off.active = "false";
  JobLineTable table = test::MakeTable({off});
  std::string run_folder = dir_ / "log";
  const std::string admin_report = dir_ / "admin report.htm";
  const std::string user_report = "reports/user.htm";  // passed on as it was entered
  EXPECT_EQ(RunJob("Reports", admin_report, user_report, run_folder, table, 1), 0);
  const std::string admin_input = test::FindInFolder(run_folder, "_RepDef.txt");
  const std::string user_input = test::FindInFolder(run_folder, "_UserDef.txt");
  ASSERT_FALSE(admin_input.empty());
  ASSERT_FALSE(user_input.empty());
  EXPECT_EQ(test::ReadReportInput(admin_input), test::AdminHead("Reports"));
  std::vector<std::string> expected = {
      "[" + admin_input + "]\n[" + tools + "/../Jobs/AdminRepJobTemplate.htm]\n[" + admin_report +
          "]\ninput-written\nend\n",
      "[" + user_input + "]\n[" + tools + "/../Jobs/UserRepJobTemplate.htm]\n[" + user_report +
          "]\ninput-written\nend\n"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(RecordedCalls(calls), expected);
}

// Each run of a stand-in generator waits for the other report's run to have begun: made only
// when both run at the same time (a generator run after the other gives up after 20 s).
TEST_F(RunTest, BothReportsAreMadeAtTheSameTime) {
  const std::string tools = dir_ / "tools";
  std::filesystem::create_directory(tools);
  const std::string started = dir_ / "started";
  std::filesystem::create_directory(started);
  test::WriteFile(tools + "/RepBuilder.exe",
                  "#!/bin/sh\ncd '" + started +
                      "' || exit 1\n: > $$\ni=0\n"
                      "while [ $(ls | wc -l) -lt 2 ]; do\n"
                      "  i=$((i+1)); [ $i -gt 400 ] && { echo 'alone' >&2; exit 1; }\n"
                      "  sleep 0.05\ndone\necho made > \"$3\"\n",
                  true);
  UseToolsFolder(tools + "/");
  JobLineTable table = test::MakeTable({Step("10", "0", "ok")});
  std::string run_folder = dir_ / "log";
  EXPECT_EQ(RunJob("Reports", dir_ / "admin.htm", dir_ / "user.htm", run_folder, table, 1), 0);
  EXPECT_EQ(test::ReadFile(dir_ / "admin.htm"), "made\n");
  EXPECT_EQ(test::ReadFile(dir_ / "user.htm"), "made\n");
}

// The run reads the registry file once, at its start: a job line that changes the file changes
// nothing about where the run's reports come from.
TEST_F(RunTest, RegistryFileIsReadOnceAtTheStart) {
  UseToolsFolder(std::string(ZELJOB_TEST_TOOLS_DIR) + "/");
  const std::string registry = dir_ / "registry.reg";
  test::WriteFile(dir_ / "change.sh", "#!/bin/sh\nprintf 'REGEDIT4\\r\\n' > '" + registry + "'\n",
                  true);
  LineSpec line = Step("10", "0", "-");
  line.own_batch_file = dir_ / "change.sh";
  line.options = "";
  EXPECT_EQ(Run({line}), 0);
  EXPECT_EQ(test::ReadFile(registry), "REGEDIT4\r\n");  // the line did change it
  EXPECT_NE(test::ReadFile(dir_ / "admin.htm").find("</html>"), std::string::npos);
  EXPECT_NE(test::ReadFile(dir_ / "user.htm").find("Finished without errors"), std::string::npos);
}

TEST_F(RunTest, StatusTextRules) {
  // Outcome by the status file's first line; without a status file the process alone decides.
  auto lf_ok = Step("10", "0", "ok");  // written with LF alone
  auto caps = Step("20", "0", "\" OK \"");
  auto failure_caps = Step("30", "0", "Failure");
  auto none = Step("40", "0", "-");
  auto empty = Step("50", "0", "\"\"");  // process ended, empty status: failure
  EXPECT_EQ(Run({lf_ok, caps, failure_caps, none, empty}), 1);
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), Ok("10"), Ok("20"), Failed("30"), Ok("40"),
                            Failed("50")}));
}

TEST_F(RunTest, StaleStatusFileOfAnEarlierRunDoesNotDecide) {
  test::WriteFile(dir_ / "status10.txt", "failure\r\n");
  auto a = Step("10", "0.3", "ok");
  EXPECT_EQ(Run({a}), 0);
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), Ok("10")}));
}

TEST_F(RunTest, StopRequestEndsTheRunAsFatal) {
  stop_.RequestBySignal(SIGTERM);  // as if the signal had come before the first pass
  EXPECT_EQ(Run({Step("10", "0", "ok")}), 2);
  EXPECT_TRUE(trace_.empty());
  EXPECT_EQ(
      admin_,
      Concat({test::AdminHead("Nightly"),
              {"<Heading>", "The run was stopped by SIGTERM before all lines were done  :  FAILED",
               "<FileSummary>", "Start Time\t: T", "End Time  \t: T", "</FileSummary>"}}));
}

}  // namespace
}  // namespace zeljob
