// The end of whole runs through RunJob with real processes: the two report input files byte for
// byte as every generator reads them, the run record that our generator finds beside them when
// it starts, and the system log entry, received on a socket of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "engine/run_job.h"
#include "engine/run_record.h"
#include "support/engine_test_support.h"
#include "util/iso_time.h"

namespace zeljob {
namespace {

using test::LineSpec;

// The bytes with each report time text after "TAB: " as "T"; nothing else changes.
std::string MaskedTimes(const std::string& bytes) {
  static const std::regex kTime("\t: [0-9]{4} [^ \r\n]+ [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\r\n");
  return std::regex_replace(bytes, kTime, "\t: T\r\n");
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// The value of the first "label TAB: value" line of `lines` with that label, from `from` on.
std::string ValueOf(const std::vector<std::string>& lines, const std::string& label,
                    std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i) {
    if (lines[i].rfind(label + "\t: ", 0) == 0) return lines[i].substr(label.size() + 3);
  }
  return "(none)";
}

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t pos = 0, end; pos < text.size(); pos = end + 2) {
    end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
  }
  return lines;
}

class ReportInputsTest : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ZELJOB_REGISTRY", ZELJOB_TEST_REGISTRY, 1);
    step_ = test::WriteStepScript(dir_);
  }
  void TearDown() override { ::unsetenv("ZELJOB_REGISTRY"); }

  // A folder for the files of one job's lines ("name/"), so that each job counts its own runs.
  std::string Folder(const std::string& name) {
    std::filesystem::create_directory(dir_ / name);
    return dir_ / name + "/";
  }
  // A line of the step script that writes `statuses` (one per run) as its status, its files in
  // `folder`.
  LineSpec Step(const std::string& folder, const std::string& nr, const std::string& statuses) {
    LineSpec l;
    l.nr = nr;
    l.description = "Step " + nr;
    l.own_batch_file = step_;
    l.int_log_file = folder + "log" + nr + ".txt";
    l.int_err_file = folder + "status" + nr + ".txt";
    l.options = folder + "trace.txt " + nr + " 0 " + l.int_err_file + " " + statuses;
    return l;
  }

  // Runs the job in a log folder of its own; the run folder, the status and both inputs.
  struct Ran {
    std::string run_folder, admin, user;
    std::int16_t status = -1;
  };
  Ran Run(const std::string& description, const std::vector<LineSpec>& lines) {
    Ran r;
    r.run_folder = dir_ / ("log" + std::to_string(++runs_));
    std::filesystem::create_directory(r.run_folder);
    JobLineTable table = test::MakeTable(lines);
    r.status = RunJob(
        test::JobOf(table, {description, dir_ / "admin.htm", dir_ / "user.htm", r.run_folder, ""}),
        r.run_folder);
    r.admin = test::ReadFile(test::FindInFolder(r.run_folder, "_RepDef.txt"));
    r.user = test::ReadFile(test::FindInFolder(r.run_folder, "_UserDef.txt"));
    return r;
  }

  test::TempDir dir_;
  test::LogSocket log_{dir_ / "log.sock"};
  std::string step_;
  int runs_ = 0;
};

TEST_F(ReportInputsTest, InputsHoldTheirLinesAndNothingElse) {
  const std::vector<std::string> head = {"<ReportInfo>", "Job Description\t: Nightly",
                                         "Start Time Job\t: T", "End Time Job  \t: T",
                                         "</ReportInfo>"};
  auto user = [](const std::string& status) {
    return Lines({"<ReportInfo>", "Job Description\t: Nightly", "Execution Job\t: " + status,
                  "Start Time Job\t: T", "End Time Job  \t: T", "</ReportInfo>"});
  };
  auto ran = [&](const std::string& heading, const std::string& outcome, const LineSpec& line,
                 const std::vector<std::string>& reason = {}) {
    std::vector<std::string> block = {"<Heading>", heading + "  :  " + outcome, "<FileSummary>",
                                      "Start Time\t: T", "End Time  \t: T"};
    block.insert(block.end(), reason.begin(), reason.end());
    block.insert(block.end(), {"</FileSummary>", "<FileInclude>", line.int_log_file});
    return Lines(block);
  };
  LineSpec skipping = Step(Folder("skip"), "10", "ok");
  skipping.skip_on_success = "20";
  LineSpec skipped = Step(Folder("skip"), "20", "ok");
  skipped.wait = "10";
  LineSpec flaky = Step(Folder("retry"), "10", "failure ok");
  flaky.repeat_on_error = "10";
  LineSpec missing = Step(Folder("start"), "10", "ok");
  missing.own_batch_file = dir_ / "no such program";
  struct Case {
    const char* name;
    std::vector<LineSpec> lines;
    std::string admin, user;
  };
  const std::vector<Case> cases = {
      {"no lines", {}, Lines(head), user("Finished without errors")},
      {"a skipped line",
       {skipping, skipped},
       Lines(head) + ran("Step 10 (User Batchfile)", "OK", skipping) +
           Lines({"<Heading>", "Step 20 (User Batchfile)  :  SKIPPED", "<FileSummary>",
                  "</FileSummary>"}),
       user("Finished without errors")},
      {"a retry copy",
       {flaky},
       Lines(head) + ran("Step 10 (User Batchfile)", "FAILED", flaky) + ran("Retry ", "OK", flaky),
       user("Finished without errors")},
      {"a failed start",
       {missing},
       Lines(head) + ran("Step 10 (User Batchfile)", "FAILED", missing,
                         {"Reason\t: failed to start: its program cannot be started: No such "
                          "file or directory"}),
       user("Finished with error(s)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ran r = Run("Nightly", c.lines);
    EXPECT_EQ(MaskedTimes(r.admin), c.admin);
    EXPECT_EQ(MaskedTimes(r.user), c.user);
  }
}

// A generator of the test's own keeps the record it finds beside its input when it starts: the
// one ours reads the instants of the input's times from.
TEST_F(ReportInputsTest, RecordBesideTheInputsNamesTheirTimesWhenTheGeneratorStarts) {
  const std::string tools = dir_ / "tools";
  std::filesystem::create_directory(tools);
  const std::string seen = dir_ / "seen.json";
  test::WriteFile(tools + "/RepBuilder.exe",
                  "#!/bin/sh\ncase \"$1\" in *_RepDef.txt) cp \"${1%_RepDef.txt}_Run.json\" '" +
                      seen + "';; esac\n",
                  true);
  test::WriteRegistryFile(dir_ / "registry.reg", tools + "/");
  ::setenv("ZELJOB_REGISTRY", (dir_ / "registry.reg").c_str(), 1);
  // Lines that end at once, well within the second the record may wait between rewrites.
  const std::string files = Folder("lines");
  LineSpec flaky = Step(files, "10", "failure ok");
  flaky.repeat_on_error = "10";
  LineSpec ok = Step(files, "20", "ok");
  ok.skip_on_success = "30";
  LineSpec skipped = Step(files, "30", "ok");
  skipped.wait = "20";
  const Ran r = Run("Nightly", {flaky, ok, skipped});
  ASSERT_EQ(r.status, 0);
  RunRecord record;
  std::string why;
  ASSERT_TRUE(ParseRunRecord(test::ReadFile(seen), record, why)) << why;
  const std::vector<std::string> admin = SplitCrLf(r.admin);
  auto text_of = [](const std::string& iso) {
    const std::optional<WallTime> when = ParseIsoWallTime(iso);
    return when ? ReportTimeText(*when) : "(no stamp: " + iso + ")";
  };
  EXPECT_EQ(text_of(record.start), ValueOf(admin, "Start Time Job"));
  EXPECT_EQ(text_of(record.reported_end), ValueOf(admin, "End Time Job  "));
  EXPECT_TRUE(record.end.empty());  // the last version comes after the reports
  // The blocks: line 10, its copy, line 20; line 30 skipped. The record: 10, 20, 30, the copy.
  std::vector<std::size_t> block_at;
  for (std::size_t i = 0; i < admin.size(); ++i) {
    if (admin[i] == "<Heading>") block_at.push_back(i);
  }
  ASSERT_EQ(block_at.size(), 4u);
  const std::vector<RecordLine>& lines = record.lines;
  ASSERT_EQ(lines.size(), 4u);
  struct Pair {
    std::size_t block, line;
    LineState state;
  };
  for (const Pair& p :
       {Pair{0, 0, LineState::Failed}, Pair{1, 3, LineState::Ok}, Pair{2, 1, LineState::Ok}}) {
    SCOPED_TRACE(admin[block_at[p.block] + 1]);
    const RecordLine& line = lines[p.line];
    EXPECT_EQ(line.state, p.state);
    EXPECT_EQ(text_of(line.start), ValueOf(admin, "Start Time", block_at[p.block]));
    EXPECT_EQ(text_of(line.end), ValueOf(admin, "End Time  ", block_at[p.block]));
  }
  EXPECT_EQ(lines[3].original_number, 10);
  EXPECT_EQ(lines[2].state, LineState::Skipped);
}

// A description's line ends cannot make up a line of the run's entry ("ZelJob : Finished
// without errors" under a failed run): they are escaped as on standard error.
TEST_F(ReportInputsTest, LogEntryKeepsTheDescriptionOnItsOwnLine) {
  const std::string forged = "ZelJob : Finished without errors";
  struct Case {
    std::string description, shown;
  };
  const std::vector<Case> cases = {
      {"Nightly\r\n" + forged, "Nightly\\r\\n" + forged},
      {"Nightly\n" + forged, "Nightly\\n" + forged},
      {"Nightly\r" + forged, "Nightly\\r" + forged},
      {"Nightly\tload \x1b[2J", "Nightly\\tload \\x1b[2J"},
      {"Nightly load", "Nightly load"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    const Ran r = Run(c.description, {Step(Folder("entry"), "10", "failure")});
    ASSERT_EQ(r.status, 1);
    const std::vector<std::string> entries = log_.Drain();
    ASSERT_EQ(entries.size(), 1u);
    const std::string& entry = entries[0];
    const std::size_t message = entry.find("[EventID 8101] ");
    ASSERT_NE(message, std::string::npos) << entry;
    EXPECT_EQ(entry.substr(message + 15),
              "\r\nZelJob : Finished with error(s)\r\nJob Description\t: " + c.shown);
  }
}

}  // namespace
}  // namespace zeljob
