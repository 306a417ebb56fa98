/*
 * Builds report inputs in memory and checks what the page's values are made from: the overall
 * result, links, job line sections, problem list and timeline. Several producers write their HTML
 * to a sink, so small helpers collect it into a string that the tests can search. Log files are
 * needed just where includes are shown, and those tests put them into a temporary folder.
 */
#include "repbuilder/report_values.h"

#include <gtest/gtest.h>

#include "repbuilder/overall_result.h"
#include "repbuilder/timeline_svg.h"
#include "test_folder.h"

namespace zeljob::repbuilder {
namespace {

using testing::TestFolder;

// Makes the least a block needs. A retry is marked by the flag as well as by its heading, and
// there are no times or paths unless the test adds them.
ReportBlock Block(Outcome outcome, bool retry = false) {
  ReportBlock b;
  b.heading = retry ? "Retry" : "Line (Stage Loader)";
  b.is_retry = retry;
  b.outcome = outcome;
  return b;
}

constexpr Outcome kOk = Outcome::kOk, kFailed = Outcome::kFailed, kSkipped = Outcome::kSkipped;

// The HTML of one value, streamed or not.
std::string Text(const TemplateValue& value) {
  // A value holds either finished HTML or a write function that produces it; an empty function
  // means the html field counts.
  if (!value.write) return value.html;
  std::string html;
  value.write(AppendTo(html));
  return html;
}

std::string Lines(const ReportInput& input, const ReportSettings& settings) {
  std::string html;
  JobLineSections(input, settings, AppendTo(html));
  return html;
}

std::string Timeline(const ReportInput& input, const MonthNames& months) {
  std::string svg;
  TimelineSvg(input, months, AppendTo(svg));
  return svg;
}

// The search resumes one character after each hit, so overlapping hits would count too.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// A block that is no retry opens a line, and the retries behind it replace its outcome. Failed,
// failed, OK thus ends as "OK after retry". The worst line decides the whole: in the seventh case
// the first line recovers, but the last one fails, so the result is FAILED. An unknown outcome
// counts as a failure, and a run with no blocks is OK.
TEST(OverallResult, FollowsTheLastAttemptOfEveryLine) {
  struct Case {
    std::vector<ReportBlock> blocks;
    ResultLevel level;
    const char* text;
  } cases[] = {
      {{}, ResultLevel::kOk, "OK"},
      {{Block(kOk), Block(kSkipped), Block(kOk)}, ResultLevel::kOk, "OK"},
      {{Block(kFailed)}, ResultLevel::kFailed, "FAILED"},
      {{Block(kFailed), Block(kOk, true)}, ResultLevel::kWarning, "OK after retry"},
      {{Block(kFailed), Block(kFailed, true)}, ResultLevel::kFailed, "FAILED"},
      {{Block(kFailed), Block(kFailed, true), Block(kOk, true)},
       ResultLevel::kWarning,
       "OK after retry"},
      {{Block(kFailed), Block(kOk, true), Block(kOk), Block(kFailed)},
       ResultLevel::kFailed,
       "FAILED"},
      {{Block(kOk), Block(kOk, true)}, ResultLevel::kOk, "OK"},  // repeated on success
      {{Block(Outcome::kUnknown)}, ResultLevel::kFailed, "FAILED"},
      {{Block(kOk, true)}, ResultLevel::kOk, "OK"},  // a retry without its line above
  };
  for (const Case& c : cases) {
    const OverallResult r = DeriveOverallResult(c.blocks);
    EXPECT_EQ(r.level, c.level) << c.blocks.size();
    EXPECT_EQ(r.text, c.text) << c.blocks.size();
    EXPECT_FALSE(r.detail.empty());
  }
}

// The trailing space in the fatal error text must not spoil the match. An unfamiliar text gives
// kUnknown, and an empty one gets a text of its own so the page does not show a blank.
TEST(OverallResult, StatusTextsGetTheirColours) {
  EXPECT_EQ(StatusTextResult("Finished without errors").level, ResultLevel::kOk);
  EXPECT_EQ(StatusTextResult("Finished with error(s)").level, ResultLevel::kWarning);
  EXPECT_EQ(StatusTextResult("Finished with fatal error ").level, ResultLevel::kFailed);
  EXPECT_EQ(StatusTextResult("Something else").level, ResultLevel::kUnknown);
  EXPECT_EQ(StatusTextResult("").text, "No result recorded");
}

// In the first case the folder /data/run is shared, so the link still works when report and logs
// are moved together. "#" must become %23, or a browser would take the rest as a fragment. The
// last path contains ".." and is resolved before the comparison, which puts it below the report's
// folder.
TEST(ReportValues, FileHrefIsRelativeBelowTheReportAndAUrlElsewhere) {
  EXPECT_EQ(FileHref("/data/run/20261221_010000/T~1_30 log.txt", "/data/run/admin.htm"),
            "20261221_010000/T~1_30%20log.txt");
  EXPECT_EQ(FileHref("/var/log/zel/T~1#2.txt", "/data/reports/admin.htm"),
            "file:///var/log/zel/T~1%232.txt");
  EXPECT_EQ(FileHref("/data/x/../run/a.txt", "/data/run/admin.htm"), "a.txt");
}

// A thousand includes of a log just over 1 MiB would make about 1 GiB of page; the shared budget
// keeps it below 5 MiB and the page says that bytes were left out. With three includes the bounds
// allow an average of 12 to 24 KiB for each section, so a single include has a limit as well.
TEST(ReportValues, IncludesShareABudgetSoBigRunsStaySmall) {
  TestFolder dir;
  std::string log;
  for (int i = 0; log.size() < 1024 * 1024; ++i) log += "row " + std::to_string(i) + " <x>\n";
  const std::string path = dir.Write("big.log", log);
  ReportInput input;
  for (int i = 0; i < 1000; ++i) {
    ReportBlock b = Block(kOk);
    b.include_path = path;
    input.blocks.push_back(b);
  }
  ReportSettings settings;
  settings.report_path = dir.File("admin.htm");
  const std::string lines = Lines(input, settings);
  EXPECT_LT(lines.size(), 5u * 1024 * 1024);
  EXPECT_NE(lines.find("bytes left out"), std::string::npos);

  input.blocks.resize(3);  // few includes get the most each
  const std::string few = Lines(input, settings);
  EXPECT_GT(few.size(), 3 * 12 * 1024u);
  EXPECT_LT(few.size(), 3 * 24 * 1024u);
}

TEST(ReportValues, EveryTextFromTheRunIsEscaped) {
  TestFolder dir;
  ReportInput input;
  input.info = {{"Job Description", "<b>x</b> & \"y\""}};
  ReportBlock b = Block(kOk);
  b.heading = "<img src=x onerror=alert(1)>";
  b.include_path = dir.Write("a.log", "<script>alert(2)</script>\n");
  // The quote and ">" in this name would end an href attribute early if they were copied as they
  // are.
  b.link_path = dir.File("l\">og.txt");
  input.blocks.push_back(b);
  ReportSettings settings;
  settings.report_path = dir.File("admin.htm");
  const auto values = ReportValues(input, settings);
  EXPECT_EQ(Text(values.at("JOB_DESCRIPTION")), "&lt;b&gt;x&lt;/b&gt; &amp; &quot;y&quot;");
  for (const auto& [name, value] : values) {
    const std::string html = Text(value);
    EXPECT_EQ(html.find("<script"), std::string::npos) << name;
    EXPECT_EQ(html.find("<img"), std::string::npos) << name;
    EXPECT_EQ(html.find("l\">og"), std::string::npos) << name;
  }
  // Finding the escaped log text proves that the include was really shown; the searches above
  // would also pass if it had been dropped.
  EXPECT_NE(Text(values.at("LINES")).find("&lt;script&gt;alert(2)&lt;/script&gt;"),
            std::string::npos);
}

// Blocks 4 to 27 fail, and block 1 fails but recovers in block 2. That makes 24 failures and one
// warning: 20 are listed, and the other 4 failures plus the warning give "and 5 more". Anchors
// count blocks from 1, so the fourth block is #block-4.
TEST(ReportValues, ProblemListNamesFailuresFirstAndStaysShort) {
  ReportInput input;
  input.blocks = {Block(kFailed), Block(kOk, true), Block(kOk)};
  for (int i = 0; i < 24; ++i) input.blocks.push_back(Block(kFailed));
  const std::string problems = Text(ReportValues(input, ReportSettings{}).at("PROBLEMS"));
  EXPECT_EQ(Count(problems, "<li class=\"failed\">"), 20u);
  EXPECT_EQ(Count(problems, "<li class=\"warn\">"), 0u);  // cut: the failures come first
  EXPECT_NE(problems.find("<li>and 5 more</li>"), std::string::npos);
  EXPECT_NE(problems.find("<a href=\"#block-4\">"), std::string::npos);

  // Back to the first three blocks, the warning has room. It links to the line that failed, block
  // 1, and not to its retry.
  input.blocks.resize(3);
  EXPECT_NE(Text(ReportValues(input, ReportSettings{}).at("PROBLEMS"))
                .find("<li class=\"warn\"><a href=\"#block-1\">Line (Stage Loader)</a> OK after 1 "
                      "retry</li>"),
            std::string::npos);
  input.blocks = {Block(kOk), Block(kSkipped)};
  EXPECT_EQ(Text(ReportValues(input, ReportSettings{}).at("PROBLEMS")), "");
}

// The status text from the head decides the result here, although there are no blocks, which alone
// would give OK. The duration runs from 01:00:00 to 02:00:30.
TEST(ReportValues, EndUsersInputGivesItsStatusText) {
  ReportInput input;
  input.is_user_report = true;
  input.info = {{"Job Description", "Nightly"},
                {"Execution Job", "Finished with fatal error"},
                {"Start Time Job", "2026 Dec 21 01:00:00"},
                {"End Time Job", "2026 Dec 21 02:00:30"}};
  const auto values = ReportValues(input, ReportSettings{});
  EXPECT_EQ(Text(values.at("RESULT")), "Finished with fatal error");
  EXPECT_EQ(Text(values.at("RESULT_CLASS")), "failed");
  EXPECT_EQ(Text(values.at("DURATION")), "1:00:30");
}

// Blocks 1, 2 and 5 get bars, numbered by their place in the input and not by the bars drawn.
// Block 3 was skipped and has no times, and block 4 has the unreadable month "Xyz"; the note still
// counts just one line. Block 5 lies on the next day.
TEST(Timeline, OneBarPerBlockWithReadableTimes) {
  ReportInput input;
  auto timed = [](Outcome o, bool retry, const char* from, const char* to) {
    ReportBlock b = Block(o, retry);
    b.summary = {{"Start Time", from}, {"End Time", to}};
    return b;
  };
  input.blocks = {timed(kFailed, false, "2026 Dec 21 01:00:00", "2026 Dec 21 01:05:00"),
                  timed(kOk, true, "2026 Dec 21 01:05:10", "2026 Dec 21 01:06:00"), Block(kSkipped),
                  timed(kOk, false, "2026 Xyz 21 01:05:10", "2026 Dec 21 01:06:00"),
                  timed(kOk, false, "2026 Dec 22 00:10:00", "2026 Dec 22 00:20:00")};
  const MonthNames months = LocaleMonthNames();
  const std::string svg = Timeline(input, months);
  EXPECT_EQ(Count(svg, "<rect class=\"bar "), 3u);
  EXPECT_EQ(Count(svg, "class=\"bar failed\" data-block=\"1\""), 1u);
  EXPECT_EQ(Count(svg, "class=\"bar ok\" data-block=\"2\""), 1u);
  EXPECT_EQ(Count(svg, "class=\"bar ok\" data-block=\"5\""), 1u);
  EXPECT_NE(svg.find("1 job line has no readable start and end time"), std::string::npos);

  // With no times at all there is no span to draw, so no svg element may appear.
  input.blocks = {Block(kSkipped)};
  EXPECT_EQ(Timeline(input, months).find("<svg"), std::string::npos);
}

}  // namespace
}  // namespace zeljob::repbuilder
