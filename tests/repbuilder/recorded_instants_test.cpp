/*
 * Checks that the blocks of a report get their exact instants and attempts from the run record,
 * since the local times in the report text cannot tell the two passes of a repeated hour apart.
 * Most tests build both sides from the same time_t values: Record gives the JSON, Input writes
 * report text and parses it, and TakeRecordedInstants then fills the `recorded` fields from the
 * first into the second. The fixture holds the process to one time zone meanwhile, because the
 * texts depend on it. The last test goes one step further, to the HTML made from the filled input.
 */
#include "repbuilder/recorded_instants.h"
#include "repbuilder/report_values.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "engine/run_record.h"
#include "util/iso_time.h"
#include "util/report_time.h"

namespace zeljob::repbuilder {
namespace {

// Europe/Berlin, where 2026-10-25 02:00 to 02:59 comes twice: from 00:00 UTC in summer time,
// from 01:00 UTC in winter time. An instant and the one an hour later read alike.
class RecordedInstantsTest : public testing::Test {
 protected:
  // The old value is copied into a string before setenv, which may invalidate the pointer getenv
  // returned. tzset makes the C library take up the new zone.
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) old_tz_ = tz;
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
  }
  void TearDown() override {
    if (old_tz_)
      ::setenv("TZ", old_tz_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  // Holds no value when TZ was not set. That differs from an empty TZ, so TearDown unsets the
  // variable in that case instead of setting it to "".
  std::optional<std::string> old_tz_;
};

constexpr std::time_t kSummer = 1792887900;      // 2026-10-25 00:05 UTC, 02:05 CEST
constexpr std::time_t kWinter = kSummer + 3600;  // 02:05 CET

std::string Text(std::time_t t) {
  return ReportTimeText(std::chrono::system_clock::from_time_t(t));
}

// A line that never ran has no times; the record gets an empty string for them.
std::string Iso(std::optional<std::time_t> t) {
  return t ? IsoTime(std::chrono::system_clock::from_time_t(*t)) : std::string();
}

// `original` is 0 for a line of the job itself, and for a retry copy the number of the line it
// copies, which may itself be a copy.
struct Line {
  int number, original;
  std::string description;
  LineState state;
  std::optional<std::time_t> start, end;
};

// The record a run writes, with the lines that matter here.
std::string Record(const std::string& run_id, std::time_t start, std::time_t end,
                   const std::vector<Line>& lines) {
  RunRecord r;
  r.run_id = run_id;
  r.job_file = "/r/job.xml";
  r.host = "h";
  r.pid = 42;
  r.start = Iso(start);
  // The job's end goes into reported_end, and this is the value the tests expect back in
  // input.recorded.end.
  r.reported_end = Iso(end);
  for (const Line& l : lines) {
    RecordLine line;
    line.number = l.number;
    line.original_number = l.original;
    line.description = l.description;
    line.type = "Stage Loader";
    line.state = l.state;
    line.start = Iso(l.start);
    line.end = Iso(l.end);
    line.log_file = "/r/log.txt";
    r.lines.push_back(line);
  }
  // The record's own writer makes the text, so the tests follow its format. It also writes broken
  // values such as line number 0, which leaves the refusal to the reader.
  return RunRecordText(r);
}

// A block of the input: its heading ("Retry " for a copy), outcome and times.
struct Block {
  std::string heading, outcome;
  std::time_t start, end;
};

ReportInput Input(std::time_t start, std::time_t end, const std::vector<Block>& blocks) {
  std::string text = "<ReportInfo>\r\nJob Description\t: d\r\nStart Time Job\t: " + Text(start) +
                     "\r\nEnd Time Job  \t: " + Text(end) + "\r\n</ReportInfo>\r\n";
  for (const Block& b : blocks) {
    // A retry block has the bare heading "Retry ", without description or type. It does not say
    // which line it copies, so that must follow from its place among the blocks, its outcome and
    // its times.
    const std::string heading = b.heading == "Retry " ? b.heading : b.heading + " (Stage Loader)";
    text += "<Heading>\r\n" + heading + "  :  " + b.outcome +
            "\r\n<FileSummary>\r\nStart Time\t: " + Text(b.start) +
            "\r\nEnd Time  \t: " + Text(b.end) +
            "\r\n</FileSummary>\r\n<FileInclude>\r\n/r/log.txt\r\n";
  }
  std::string error;
  std::optional<ReportInput> input = ParseReportInput(text, error);
  // The ASSERT macros need a function returning void, so a failed parse is only noted here and an
  // empty input goes back.
  EXPECT_TRUE(input) << error;
  return input ? *input : ReportInput{};
}

// `text` with its first `from` made `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  // Without this check a changed record format would leave the text as it was, and the case would
  // test an intact record. The guard below is needed because replace throws when given npos.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

using Span = std::pair<std::optional<std::time_t>, std::optional<std::time_t>>;
const Span kNone{std::nullopt, std::nullopt};
Span Of(std::time_t start, std::time_t end) {
  return {start, end};
}

TEST_F(RecordedInstantsTest, BlocksTakeTheStampsOfTheirOwnLines) {
  // A block whose text shows the time of `a` fits `b` just as well. A wrong match therefore shows
  // up as a span 3600 seconds off.
  const std::time_t a = kSummer, b = kWinter;  // read alike
  struct Case {
    const char* name;
    std::vector<Line> record;
    std::vector<Block> blocks;
    std::vector<Span> expected;  // per block
  };
  const std::vector<Case> cases = {
      {"the same heading twice, in the same second of the repeated hour: the order decides",
       {{10, 0, "Load", LineState::Ok, a, a + 60}, {20, 0, "Load", LineState::Ok, b, b + 60}},
       {{"Load", "OK", a, a + 60}, {"Load", "OK", b, b + 60}},
       {Of(a, a + 60), Of(b, b + 60)}},
      {"copies of two lines, made in turn",
       {{10, 0, "X", LineState::Failed, a, a + 60},
        {20, 0, "Y", LineState::Failed, a + 120, a + 180},
        {30, 10, "X", LineState::Failed, b, b + 60},
        {40, 20, "Y", LineState::Ok, b + 120, b + 180},
        {50, 10, "X", LineState::Ok, b + 240, b + 300}},
       {{"X", "FAILED", a, a + 60},
        {"Retry ", "FAILED", b, b + 60},
        {"Retry ", "OK", b + 240, b + 300},
        {"Y", "FAILED", a + 120, a + 180},
        {"Retry ", "OK", b + 120, b + 180}},
       {Of(a, a + 60), Of(b, b + 60), Of(b + 240, b + 300), Of(a + 120, a + 180),
        Of(b + 120, b + 180)}},
      {"a copy that never ran is passed over",
       {{10, 0, "X", LineState::Failed, a, a + 60},
        {20, 10, "X", LineState::NotRun, std::nullopt, std::nullopt},
        {30, 10, "X", LineState::Ok, b, b + 60}},
       {{"X", "FAILED", a, a + 60}, {"Retry ", "OK", b, b + 60}},
       {Of(a, a + 60), Of(b, b + 60)}},
      {"a copy of a copy, whose block comes after the lines of the job",
       {{10, 0, "X", LineState::Failed, a, a + 60},
        {20, 0, "Y", LineState::Ok, a + 120, a + 180},
        {30, 10, "X", LineState::Failed, b, b + 60},
        {40, 30, "X", LineState::Ok, b + 120, b + 180}},
       {{"X", "FAILED", a, a + 60},
        {"Retry ", "FAILED", b, b + 60},
        {"Y", "OK", a + 120, a + 180},
        {"Retry ", "OK", b + 120, b + 180}},
       {Of(a, a + 60), Of(b, b + 60), Of(a + 120, a + 180), Of(b + 120, b + 180)}},
      {"an outcome the line did not have",
       {{10, 0, "X", LineState::Failed, a, a + 60}},
       {{"X", "OK", a, a + 60}},
       {kNone}},
      {"a stamp a second off its text",
       {{10, 0, "X", LineState::Ok, a, a + 61}},
       {{"X", "OK", a, a + 60}},
       {kNone}},
      {"a note on the job carries the job's times",
       {},
       {{"The run was stopped by SIGTERM before all lines were done", "FAILED", a - 600, b}},
       {Of(a - 600, b)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The job runs from a - 600 to b in all cases, which is also the span of the note in the last
    // one. Some lines end after b and are still expected to match.
    ReportInput input = Input(a - 600, b, c.blocks);
    std::string why;
    // True means that the record was usable, not that the blocks found their lines: the cases
    // expecting kNone succeed too, and the job's own times are taken there as well.
    ASSERT_TRUE(
        TakeRecordedInstants(Record("TarkJob~7", a - 600, b, c.record), "TarkJob~7", input, why))
        << why;
    EXPECT_EQ(input.recorded.start, a - 600);
    EXPECT_EQ(input.recorded.end, b);
    ASSERT_EQ(input.blocks.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(input.blocks[i].recorded.start, c.expected[i].first) << "block " << i;
      EXPECT_EQ(input.blocks[i].recorded.end, c.expected[i].second) << "block " << i;
    }
  }
}

TEST_F(RecordedInstantsTest, RecordOfAnotherRunOrBrokenOrNoRecordGivesNothing) {
  const std::vector<Block> blocks = {{"X", "OK", kSummer, kWinter}};
  const std::string good =
      Record("TarkJob~7", kSummer, kWinter, {{10, 0, "X", LineState::Ok, kSummer, kWinter}});
  // This record has the run id that is asked for, so the one edit Replaced makes to it is the only
  // ground for refusal. The record above is intact but belongs to run 7.
  const std::string good8 =
      Record("TarkJob~8", kSummer, kWinter, {{10, 0, "X", LineState::Ok, kSummer, kWinter}});
  struct Case {
    const char* name;
    std::string text, why;
  };
  const std::vector<Case> cases = {
      {"another run", good, "it is the record of the run \"TarkJob~7\", not of TarkJob~8"},
      {"no JSON", "{\"format\":", "it is no run record"},
      {"another format", "{\"format\":\"other\",\"version\":1,\"run_id\":\"TarkJob~8\"}",
       "it is no run record"},
      {"another version", "{\"format\":\"zeljob-run\",\"version\":2,\"run_id\":\"TarkJob~8\"}",
       "it is a run record of another version"},
      // Records that break the record's rules are not used at all, not even in part.
      {"a state with no record word", Replaced(good8, "\"state\":\"ok\"", "\"state\":\"done\""),
       "it is no valid run record: lines[0].state is not one of: waiting, running, ok"},
      {"a line numbered 0",
       Record("TarkJob~8", kSummer, kWinter, {{0, 0, "X", LineState::Ok, kSummer, kWinter}}),
       "it is no valid run record: lines[0].number is not a whole number from 1 to 32767"},
      {"a retry copy of itself", Replaced(good8, "\"original_number\":0", "\"original_number\":10"),
       "it is no valid run record: lines[0].original_number leads back to that line itself"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportInput input = Input(kSummer, kWinter, blocks);
    std::string why;
    EXPECT_FALSE(TakeRecordedInstants(c.text, "TarkJob~8", input, why));
    // Only the beginning is compared, so an expected text may stop early, as the one listing the
    // allowed states does after "ok".
    EXPECT_EQ(why.substr(0, c.why.size()), c.why);
    // A refused record must leave the input without any recorded time, for the job as well as for
    // the block.
    EXPECT_FALSE(input.recorded.start || input.recorded.end || input.blocks[0].recorded.start);
  }
}

// The run id is what stands before _RepDef.txt or _UserDef.txt, and the folder is kept as given. A
// name without such an ending, with nothing before it, or with a slash after it gives an empty
// path.
TEST(RecordPathFor, TheRunIdOfTheInputsNameInItsFolder) {
  EXPECT_EQ(RecordPathFor("/r/20261221_080000/TarkJob~5_RepDef.txt"),
            "/r/20261221_080000/TarkJob~5_Run.json");
  EXPECT_EQ(RecordPathFor("TarkJob~5_UserDef.txt"), "TarkJob~5_Run.json");
  for (const char* other : {"/r/in.txt", "/r/_RepDef.txt", "/r/TarkJob~5_RepDef.txt/", ""})
    EXPECT_EQ(RecordPathFor(other), "") << other;
}

}  // namespace
}  // namespace zeljob::repbuilder

namespace zeljob::repbuilder {
namespace {

TEST_F(RecordedInstantsTest, ABlockTakesTheAttemptsOfItsLineAndItsSectionListsThem) {
  // Two hours after kWinter the repeated hour is over, so each time text here stands for one
  // instant.
  const std::time_t t = kWinter + 7200;
  std::string record = Record("TarkJob~7", t, t + 600,
                              {{10, 0, "Load", LineState::Ok, t + 300, t + 310},
                               {20, 0, "Copy", LineState::Ok, t, t + 10}});
  // Line has no attempts, so the record is parsed back, given them, and written out again below.
  RunRecord parsed;
  std::string reason;
  ASSERT_TRUE(ParseRunRecord(record, parsed, reason)) << reason;
  RecordAttempt failed;
  failed.attempt = 1;
  failed.start = Iso(t);
  failed.end = Iso(t + 60);
  failed.state = LineState::Ended;
  failed.signal = 15;
  failed.reason = "time limit of 60 s reached";
  failed.log_file = "/r/10_Log.txt";
  // Starts as a copy of the failed attempt, so the signal and the reason have to be cleared, or
  // the successful attempt would carry them too.
  RecordAttempt ok = failed;
  ok.attempt = 2;
  ok.start = Iso(t + 300);
  ok.end = Iso(t + 310);
  ok.state = LineState::Ok;
  ok.signal.reset();
  ok.exit_status = 0;
  ok.reason.clear();
  ok.log_file = "/r/10_Log_Att2.txt";
  // The times of the last attempt, t + 300 to t + 310, are also those of the line and of its
  // block; the first attempt's times appear only in the list.
  parsed.lines[0].attempts = {failed, ok};
  ReportInput input =
      Input(t, t + 600, {{"Load", "OK", t + 300, t + 310}, {"Copy", "OK", t, t + 10}});
  ASSERT_TRUE(TakeRecordedInstants(RunRecordText(parsed), "TarkJob~7", input, reason)) << reason;
  ASSERT_EQ(input.blocks[0].attempts.size(), 2u);
  EXPECT_EQ(input.blocks[0].attempts[0].state, "ended");
  EXPECT_EQ(input.blocks[0].attempts[1].start, t + 300);
  EXPECT_TRUE(input.blocks[1].attempts.empty());

  ReportSettings settings;
  // The logs lie in the report's folder /r, so the link is expected to be the bare file name while
  // the visible text keeps the full path.
  settings.report_path = "/r/admin.htm";
  std::string html;
  JobLineSections(input, settings, AppendTo(html));
  const std::size_t table = html.find("<table class=\"job attempts\">");
  ASSERT_NE(table, std::string::npos) << html;
  // Searching on from one character past the first table finds a second one if there is any; the
  // line without attempts must not get a table.
  EXPECT_EQ(html.find("<table class=\"job attempts\">", table + 1),
            std::string::npos);  // Copy: none
  EXPECT_NE(html.find("<td>1</td><td>ended</td><td>" + Text(t) + "</td><td>" + Text(t + 60) +
                      "</td><td>signal 15</td><td>time limit of 60 s reached</td>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<td>2</td><td>OK</td>"), std::string::npos) << html;
  EXPECT_NE(html.find("<a href=\"10_Log_Att2.txt\"><code>/r/10_Log_Att2.txt</code></a>"),
            std::string::npos)
      << html;
}

}  // namespace
}  // namespace zeljob::repbuilder
