/*
 * Feeds hand-written report inputs to ParseReportInput and checks the head values and blocks that
 * come back, then gives ReadReportInput several paths to show which it will open. Both return an
 * optional and put the reason for a refusal into the error string passed to them, which the tests
 * print when a parse fails unexpectedly. The administrators' sample is shared: one test parses it
 * with both kinds of line ends and hands each result to the same checks, and another writes it to
 * disk as the one readable input.
 */
#include "repbuilder/report_input.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "test_folder.h"

namespace zeljob::repbuilder {
namespace {

// An administrators' input as the engine writes it: a failed line with a retry copy, a skipped
// line and a "Run Quillon script" line with its log link.
const char kAdminInput[] =
    "<ReportInfo>\r\n"
    "Job Description\t: Nightly load\r\n"
    "Start Time Job\t: 2026 Dec 21 01:00:00\r\n"
    "End Time Job  \t: 2026 Dec 21 01:30:00\r\n"
    "</ReportInfo>\r\n"
    "<Heading>\r\n"
    "Load: stage  :  one (Stage Loader)  :  FAILED\r\n"
    "<FileSummary>\r\n"
    "Start Time\t: 2026 Dec 21 01:00:00\r\n"
    "End Time  \t: 2026 Dec 21 01:05:00\r\n"
    "</FileSummary>\r\n"
    "<FileInclude>\r\n"
    "/runs/r1/TarkJob~1_10_log.txt\r\n"
    "<Heading>\r\n"
    "Retry   :  OK\r\n"
    "<FileSummary>\r\n"
    "Start Time\t: 2026 Dec 21 01:05:10\r\n"
    "End Time  \t: 2026 Dec 21 01:06:00\r\n"
    "</FileSummary>\r\n"
    "<FileInclude>\r\n"
    "/runs/r1/TarkJob~1_10_log_Rpt1.txt\r\n"
    "<Heading>\r\n"
    "Aggregates (Refresh Aggregates)  :  SKIPPED\r\n"
    "<FileSummary>\r\n"
    "</FileSummary>\r\n"
    "<Heading>\r\n"
    "Script (Run Quillon script)  :  OK\r\n"
    "<FileSummary>\r\n"
    "Start Time\t: 2026 Dec 21 01:06:00\r\n"
    "End Time  \t: 2026 Dec 21 01:30:00\r\n"
    "</FileSummary>\r\n"
    "<FileInclude>\r\n"
    "/runs/r1/TarkJob~1_30_sum.txt\r\n"
    "<FileLink Name=\"Detailed Logfile info can be found here\">\r\n"
    "\"/runs/r1/TarkJob~1_30 log.txt\"\r\n";

// Drops each carriage return, so one sample serves for both kinds of line ends and the two texts
// cannot drift apart.
std::string WithLfEnds(std::string text) {
  std::string out;
  for (char c : text) {
    if (c != '\r') out.push_back(c);
  }
  return out;
}

// The sample pads "End Time Job" with two spaces and a tab before the colon, yet the lookup uses
// the bare key, so the parser has to trim keys. The block count is an ASSERT because the indexing
// below relies on four blocks; a failure leaves this function.
void ExpectAdminInput(const ReportInput& in) {
  EXPECT_FALSE(in.is_user_report);
  ASSERT_EQ(in.info.size(), 3u);
  EXPECT_EQ(*in.InfoValue("Job Description"), "Nightly load");
  EXPECT_EQ(*in.InfoValue("End Time Job"), "2026 Dec 21 01:30:00");
  ASSERT_EQ(in.blocks.size(), 4u);

  const ReportBlock& failed = in.blocks[0];
  // The heading line holds "  :  " twice. Just the last one splits off the outcome, so "stage  :
  // one" stays part of the heading.
  EXPECT_EQ(failed.heading, "Load: stage  :  one (Stage Loader)");
  EXPECT_EQ(failed.outcome, Outcome::kFailed);
  EXPECT_FALSE(failed.is_retry);
  EXPECT_EQ(*failed.SummaryValue("Start Time"), "2026 Dec 21 01:00:00");
  EXPECT_EQ(*failed.SummaryValue("End Time"), "2026 Dec 21 01:05:00");
  EXPECT_EQ(failed.include_path, "/runs/r1/TarkJob~1_10_log.txt");
  EXPECT_FALSE(failed.link_path);

  // A retry is a block of its own directly behind the line it repeats, so blocks[1] belongs to
  // blocks[0].
  EXPECT_TRUE(in.blocks[1].is_retry);
  EXPECT_EQ(in.blocks[1].outcome, Outcome::kOk);

  const ReportBlock& skipped = in.blocks[2];
  EXPECT_EQ(skipped.outcome, Outcome::kSkipped);
  // The sample gives this line an empty summary section and no include marker; both are valid and
  // leave the summary empty and the path unset.
  EXPECT_TRUE(skipped.summary.empty());
  EXPECT_FALSE(skipped.include_path);

  const ReportBlock& quillon = in.blocks[3];
  EXPECT_EQ(quillon.include_path, "/runs/r1/TarkJob~1_30_sum.txt");
  EXPECT_EQ(quillon.link_name, "Detailed Logfile info can be found here");
  // The input has this path in double quotes. They are taken off, while the space inside the path
  // stays.
  EXPECT_EQ(quillon.link_path, "/runs/r1/TarkJob~1_30 log.txt");
}

TEST(ReportInput, ReadsAdministratorsInputWithCrLfAndLf) {
  for (const std::string& text : {std::string(kAdminInput), WithLfEnds(kAdminInput)}) {
    std::string error;
    const auto in = ParseReportInput(text, error);
    ASSERT_TRUE(in) << error;
    ExpectAdminInput(*in);
  }
}

TEST(ReportInput, TellsEndUsersInputByItsExecutionJobLine) {
  std::string error;
  const auto in = ParseReportInput(
      "<ReportInfo>\r\nJob Description\t: Nightly\r\nExecution Job\t: Finished with error(s)\r\n"
      "Start Time Job\t: 2026 Dec 21 01:00:00\r\nEnd Time Job  \t: 2026 Dec 21 01:30:00\r\n"
      "</ReportInfo>\r\n",
      error);
  ASSERT_TRUE(in) << error;
  EXPECT_TRUE(in->is_user_report);
  EXPECT_EQ(*in->InfoValue("Execution Job"), "Finished with error(s)");
  EXPECT_TRUE(in->blocks.empty());
}

// An empty value differs from a missing one: "Job Description" is found and holds "". The times
// "x" and "y" pass as well, since parsing keeps time texts without checking them.
TEST(ReportInput, EmptyRunHasHeadOnly) {
  std::string error;
  const auto in = ParseReportInput(
      "<ReportInfo>\r\nJob Description\t: \r\nStart Time Job\t: x\r\nEnd Time Job  \t: y\r\n"
      "</ReportInfo>\r\n",
      error);
  ASSERT_TRUE(in) << error;
  EXPECT_FALSE(in->is_user_report);
  EXPECT_EQ(*in->InfoValue("Job Description"), "");
  EXPECT_TRUE(in->blocks.empty());
}

TEST(ReportInput, RefusesTextWithoutMarkers) {
  // The last case needs its explicit length, because the zero bytes would otherwise end the string
  // early. Its literal is split after \x7F since the E that follows would be read as one more hex
  // digit.
  const std::string cases[] = {
      "",
      "just some text\r\nJob Description\t: x\r\n",
      std::string("\x7F"
                  "ELF\x02\x01\x01\0\0\0\0<Report",
                  17),
  };
  for (const std::string& text : cases) {
    std::string error;
    EXPECT_FALSE(ParseReportInput(text, error));
    // The refusal has to name the marker that was looked for, so the user can tell a wrong file
    // from a damaged one.
    EXPECT_NE(error.find("<ReportInfo>"), std::string::npos);
  }
}

// The input is read only when it is a regular file itself: a FIFO (which would block, or feed a
// forged input) or a link in its place is refused at once.
TEST(ReportInput, ReadsOnlyARegularFileItself) {
  testing::TestFolder dir;
  const std::string real = dir.Write("real.txt", kAdminInput);
  // The link leads to a file that reads well, so its refusal can come just from the link itself.
  std::filesystem::create_symlink(real, dir.File("link.txt"));
  ASSERT_EQ(::mkfifo(dir.File("fifo.txt").c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string problem;  // empty: read
  } cases[] = {
      {real, ""},
      {dir.File("link.txt"), "it is a symbolic link"},
      {dir.File("fifo.txt"), "it is no regular file"},
      {dir.path().string(), "it is a folder"},
      {dir.File("missing.txt"), "No such file or directory"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto input = ReadReportInput(c.path, error);
    EXPECT_EQ(input.has_value(), c.problem.empty()) << c.path;
    if (!c.problem.empty()) {
      // The whole message is compared, so the path in quotes and the wording of each problem are
      // fixed by this test.
      EXPECT_EQ(error, "cannot open the input file \"" + c.path + "\": " + c.problem);
    }
  }
}

// Here <Heading> has to end the head, which lacks </ReportInfo>, and also the first block's
// summary, which lacks </FileSummary>. The first block therefore keeps one summary entry and takes
// nothing from the second.
TEST(ReportInput, MarkersEndBlocksThatLackTheirClosingLine) {
  std::string error;
  const auto in = ParseReportInput(
      "<ReportInfo>\nJob Description\t: cut\n<Heading>\nA (Stage Loader)  :  OK\n<FileSummary>\n"
      "Start Time\t: 2026 Dec 21 01:00:00\n<Heading>\nB (Stage Loader)  :  FAILED\n<FileInclude>\n",
      error);
  ASSERT_TRUE(in) << error;
  ASSERT_EQ(in->blocks.size(), 2u);
  EXPECT_EQ(in->blocks[0].summary.size(), 1u);
  EXPECT_EQ(in->blocks[1].outcome, Outcome::kFailed);
  EXPECT_EQ(in->blocks[1].include_path, std::nullopt);  // the file ended before the path
  EXPECT_EQ(*in->InfoValue("Job Description"), "cut");
}

// Each stray byte, \xE9 or \xFF, becomes the replacement character EF BF BD in texts meant for
// display. The include path keeps its raw \xE9, because a changed byte would no longer name the
// file on disk.
TEST(ReportInput, TextsComeOutAsValidUtf8AndPathsUnchanged) {
  std::string error;
  const auto in = ParseReportInput(
      "<ReportInfo>\nJob Description\t: Caf\xE9\n</ReportInfo>\n<Heading>\nL\xFF  :  OK\n"
      "<FileSummary>\n</FileSummary>\n<FileInclude>\n/logs/caf\xE9.txt\n",
      error);
  ASSERT_TRUE(in) << error;
  EXPECT_EQ(*in->InfoValue("Job Description"), "Caf\xEF\xBF\xBD");
  EXPECT_EQ(in->blocks[0].heading, "L\xEF\xBF\xBD");
  EXPECT_EQ(in->blocks[0].include_path, "/logs/caf\xE9.txt");
}

// With no "  :  " in the line there is nothing to split off, so the whole line is the heading.
TEST(ReportInput, HeadingWithoutOutcomeHasNone) {
  std::string error;
  const auto in = ParseReportInput("<ReportInfo>\n</ReportInfo>\n<Heading>\nOdd heading\n", error);
  ASSERT_TRUE(in) << error;
  EXPECT_EQ(in->blocks[0].outcome, Outcome::kUnknown);
  EXPECT_EQ(in->blocks[0].heading, "Odd heading");
}

}  // namespace
}  // namespace zeljob::repbuilder
