// Whole runs through RunJob with real processes, for what the process side does: lines side by
// side, a program that cannot start, tools in the run folder, the report generator, real status
// files; the report input files compared line by line, the log entry received on a socket of
// the test's own. The scheduler's rules are tested on a fake executor (scheduler_rules_test).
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
    const std::int16_t status = RunJob(
        test::JobOf(table, {"Nightly", dir_ / "admin.htm", dir_ / "user.htm", run_folder_, ""}),
        run_folder_, control);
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
  EXPECT_EQ(RunJob(test::JobOf(table, {"Odd", dir_ / "a.htm", dir_ / "u.htm", run_folder, ""}),
                   run_folder),
            0);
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
  EXPECT_EQ(RunJob(test::JobOf(table, {"Reports", admin_report, user_report, run_folder, ""}),
                   run_folder),
            0);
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
  EXPECT_EQ(
      RunJob(test::JobOf(table, {"Reports", dir_ / "admin.htm", dir_ / "user.htm", run_folder, ""}),
             run_folder),
      0);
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

TEST_F(RunTest, StaleStatusFileOfAnEarlierRunDoesNotDecide) {
  test::WriteFile(dir_ / "status10.txt", "failure\r\n");
  auto a = Step("10", "0.3", "ok");
  EXPECT_EQ(Run({a}), 0);
  EXPECT_EQ(admin_, Concat({test::AdminHead("Nightly"), Ok("10")}));
}

}  // namespace
}  // namespace zeljob
