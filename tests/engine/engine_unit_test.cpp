// Rules of the engine that need no running program: number lists, job line numbers, argument
// quoting, status lines, preparation, retry copies and the report blocks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <vector>

#include "engine/job_run.h"
#include "engine/prepare_job_lines.h"
#include "engine/retry_line.h"
#include "engine/run_job.h"
#include "engine/run_reports.h"
#include "engine/status_file.h"
#include "engine/tool_arguments.h"
#include "model/line_list.h"
#include "platform/child_process.h"
#include "support/engine_test_support.h"
#include "util/text_rules.h"

namespace zeljob {
namespace {

using test::LineSpec;
using test::TempDir;

// Only the line number and what the edit sets differ from the defaults of LineSpec, so a case
// shows just the fields it is about. The test before the call is needed because the default
// argument is an empty std::function, and calling one throws std::bad_function_call.
LineSpec Row(const std::string& nr, const std::function<void(LineSpec&)>& edit = {}) {
  LineSpec l;
  l.nr = nr;
  if (edit) edit(l);
  return l;
}

// The list reader never refuses a list; it decides item by item. An item without digits becomes 0
// and stays in the list, while a number outside 16 bits is dropped, so "40000,20" gives one entry
// and not two. A list that is empty or all blanks gives no entries, unlike the empty item in
// "10,,20", which gives 0. Halves go to the even neighbour: 12.5 becomes 12 and 13.5 becomes 14.
TEST(JobLineList, ReadsItemsLeniently) {
  struct Case {
    const char* list;
    std::vector<std::int16_t> numbers;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"10", {10}},
      {"10,20,30", {10, 20, 30}},
      {" 1 0 , 2 0", {10, 20}},  // blanks inside an item are ignored
      {"12abc,14", {12, 14}},    // reading stops at the first non-number character
      {"abc", {0}},              // no digits read as 0
      {"10,,20", {10, 0, 20}},   // an empty item too
      {"12.5,13.5", {12, 14}},   // rounded half to even
      {"-5,+7", {-5, 7}},
      {"1e2", {100}},
      {"40000,20", {20}},  // beyond 16 bits names no line
      {"32767,-32768", {32767, -32768}},
      {"10,10", {10, 10}},  // duplicates are kept
  };
  for (const Case& c : cases) EXPECT_EQ(ReadJobLineList(c.list), c.numbers) << c.list;
}

// Unlike an item of a list, a text that is not a number from end to end is refused: "20x" and "1
// 0" give nothing, where the list reader would take 20 and 10. Blanks around the number are
// allowed. "Whole" is about the text and not the value, so 2.5 is read as it stands and the
// rounding is left to RoundToInt16.
TEST(JobLineNumber, WholeTextMustBeANumber) {
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"20", 20.0},          {" 20 ", 20.0},        {"-3", -3.0},
      {"2.5", 2.5},          {"1e3", 1000.0},       {"", std::nullopt},
      {"abc", std::nullopt}, {"20x", std::nullopt}, {"1 0", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadWholeNumber(c.text), c.value) << c.text;
  // The range is checked on the rounded value. 32767.4 rounds down to the largest 16-bit number,
  // while 32767.5 is a tie that goes to the even 32768, which no longer fits and gives nothing.
  EXPECT_EQ(RoundToInt16(32767.4), std::optional<std::int16_t>(32767));
  EXPECT_EQ(RoundToInt16(32767.5), std::nullopt);
  EXPECT_EQ(RoundToInt16(-32768.0), std::optional<std::int16_t>(-32768));
  EXPECT_EQ(RoundToInt16(2.5), std::optional<std::int16_t>(2));
}

TEST(ToolArguments, QuotedPathsReachTheToolAsOneArgument) {
  // Each path has something that could break an argument apart: blanks, a quote followed by what
  // looks like another option, a backslash right before the closing quote, backslashes before a
  // quote, and no text at all.
  const char* paths[] = {"/tmp/run/TarkJob~1_10AggRef_Stat.txt",
                         "/tmp/with blanks/x.txt",
                         "/tmp/a\"b -LogFile /etc/passwd",
                         "C:\\dir\\",
                         "back\\\\\"slash",
                         ""};
  for (const char* p : paths) {
    // Quoting is checked through the splitter, because only the round trip matters to the tool.
    // The expected vector has exactly one element, so a path cut in two fails, and so does the
    // empty path if it vanishes instead of staying an empty argument.
    EXPECT_EQ(SplitCommandLineArguments(QuoteArgument(p)), std::vector<std::string>{p}) << p;
  }
  EXPECT_EQ(QuoteArgument("/tmp/x y.txt"), "\"/tmp/x y.txt\"");
}

TEST(ToolArguments, EmptyOptionsGiveTwoBlanks) {
  EXPECT_EQ(BuildToolOptions("", "", "/r/s.txt", "/r/l.txt"),
            " -StatusFile \"/r/s.txt\" -LogFile \"/r/l.txt\"");
  // The options text comes first as it was given, then -Summary, -StatusFile and -LogFile in this
  // order. An empty summary path, as in the call above, leaves out the -Summary switch together
  // with its value.
  EXPECT_EQ(BuildToolOptions("-a 1", "/r/sum.txt", "/r/s.txt", "/r/l.txt"),
            "-a 1 -Summary \"/r/sum.txt\" -StatusFile \"/r/s.txt\" -LogFile \"/r/l.txt\"");
}

// The argv a tool line's program gets, made once at the preparation: exactly what splitting the
// one text gives, also where the options leave a quote open and take the file arguments in.
TEST(ToolArguments, ArgvIsTheSplitText) {
  using Argv = std::vector<std::string>;
  // Runs of blanks between arguments and at the ends leave no empty arguments behind, while the
  // quotes keep "b c" and the status path with its blank in one piece.
  EXPECT_EQ(ToolArguments(" -a  \"b c\" ", "", "/r/s t.txt", "/r/l.txt"),
            (Argv{"-a", "b c", "-StatusFile", "/r/s t.txt", "-LogFile", "/r/l.txt"}));
  // The quote opened before "open" is closed by the one meant to open the status path. The path's
  // closing quote then opens a new quoted part that holds " -LogFile ", and so on to the end. No
  // blank is left outside quotes after "open", so the rest of the text becomes a single argument.
  EXPECT_EQ(ToolArguments("-a \"open", "", "/r/s.txt", "/r/l.txt"),
            (Argv{"-a", "open -StatusFile /r/s.txt -LogFile /r/l.txt"}));
  // Options of blanks only give no argument at all, not one empty argument.
  EXPECT_EQ(OptionArguments("  "), Argv{});
}

TEST(StatusLine, FirstLineEndsAtCrOrLf) {
  TempDir dir;
  // A file that starts with a line end has an empty first line; the text behind it is not looked
  // at. Blanks belong to the line, so " OK " is returned untrimmed.
  struct Case {
    std::string content;
    std::string line;
  } cases[] = {
      {"ok\r\nmore", "ok"}, {"ok\nmore", "ok"},   {"ok", "ok"},       {"", ""},
      {"\r\nok", ""},       {"12,14\r", "12,14"}, {" OK \n", " OK "},
  };
  for (const Case& c : cases) {
    // The cases share one file name, so each write has to replace the content of the case before.
    test::WriteFile(dir / "s.txt", c.content);
    EXPECT_EQ(ReadStatusLine(dir / "s.txt"), c.line) << c.content;
  }
  // A file that is not there and an empty path both read as empty text, just like an empty file. A
  // caller that has to tell these apart needs the state that ReadStatusFile returns.
  EXPECT_EQ(ReadStatusLine(dir / "missing.txt"), "");
  EXPECT_EQ(ReadStatusLine(""), "");
}

TEST(StatusLine, LongLineIsCutAndFifoDoesNotBlock) {
  TempDir dir;
  // The line end lies at three times the limit, so the reader has to stop by count before it meets
  // one, and gives exactly kStatusLineLimit characters.
  test::WriteFile(dir / "long.txt", std::string(3 * kStatusLineLimit, 'x') + "\r\n");
  EXPECT_EQ(ReadStatusLine(dir / "long.txt"), std::string(kStatusLineLimit, 'x'));
  // Nobody opens this FIFO for writing, so an ordinary blocking open for reading would wait
  // forever and the test would hang instead of failing.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(ReadStatusLine(dir / "fifo"), "");
}

// What a look at a status file finds: only a file that is not there or can never be a status
// file is no status; one that cannot be opened for want of descriptors is looked at again.
TEST(StatusLine, OnlyMissingOrUnusableFilesAreNoStatus) {
  TempDir dir;
  test::WriteFile(dir / "ok.txt", "ok\r\n");
  // The link leads to the readable ok.txt, so a reader that followed it would report Text, and the
  // case below would fail.
  ASSERT_EQ(::symlink((dir / "ok.txt").c_str(), (dir / "link.txt").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  using State = StatusRead::State;
  struct Case {
    std::string path;
    State state;
  } cases[] = {
      {dir / "ok.txt", State::Text},       {dir / "missing.txt", State::NoStatus},
      {dir / "link.txt", State::NoStatus},  // a link is not followed
      {dir / "fifo", State::NoStatus},     {dir / "folder", State::NoStatus},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadStatusFile(c.path).state, c.state) << c.path;
  EXPECT_EQ(ReadStatusFile(dir / "ok.txt").text, "ok");
  // No descriptor left: in a child whose descriptors are all taken.
  const pid_t child = ::fork();
  // The descriptors are used up in a forked child because the limit counts per process; the test
  // program itself still needs its own. The child leaves through _exit, so neither the test
  // framework's exit handling nor the destructor of the TempDir it shares with the parent runs
  // there.
  if (child == 0) {
    // The descriptors are leaked on purpose: the loop ends only when open fails, and from then on
    // this process can open nothing more.
    while (::open("/dev/null", O_RDONLY) >= 0) {
    }
    // The file is there and readable, so the lack of descriptors is the only thing in the way. The
    // child can report only through its exit code, which is 0 just when the state is TryAgain and
    // the error is EMFILE.
    const StatusRead r = ReadStatusFile(dir / "ok.txt");
    ::_exit(r.state == State::TryAgain && r.error == EMFILE ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // WEXITSTATUS has a meaning only for a child that ended by itself, hence the test of WIFEXITED
  // first. A child killed by a signal fails here too.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A tools folder of our own, so that the tool paths are known.
const std::string kTools = "/opt/nexa/tools/";

// Holds no state of its own; it only gathers the preparation tests under one suite name.
class PrepareTest : public ::testing::Test {};

TEST_F(PrepareTest, ToolLinesGetRunFolderFilesAndQuotedArguments) {
  JobLineTable table = test::MakeTable({
      Row("10",
          [](LineSpec& l) {
            l.description = "agg";
            l.type = "Refresh Aggregates";
            l.wait = " 5 ";
          }),
      Row("100",
          [](LineSpec& l) {
            l.description = "q";
            l.type = "Run Quillon script";
            l.options = "-s x.q";
          }),
      Row("7",
          [](LineSpec& l) {
            l.type = "User Batchfile";
            l.options = " -x  1 ";
            l.own_batch_file = "/b/run me";
            l.int_log_file = "/b/l";
            l.int_err_file = "/b/e";
          }),
      Row("8", [](LineSpec& l) { l.type = "Nonsense"; }),
      Row("9", [](LineSpec& l) { l.active = "True"; }),
      Row("abc", [](LineSpec& l) { l.active = "false"; }),
  });
  JobRun run;
  ASSERT_TRUE(PrepareJobLines(test::JobOf(table, {}), "/r/", "TarkJob~815", kTools, run));
  // Four of the six rows are left, as rows 9 and abc are not active. The row "abc" also shows that
  // the number of an inactive row is not checked: an active row with such a number would reject
  // the job.
  ASSERT_EQ(run.lines.Size(), 4);
  auto agg = run.lines.Find(10);
  EXPECT_EQ(agg->spec.program, "/opt/nexa/tools/AggRefresh.exe");
  // File names of a tool line are put together from the run folder, the run id, the line number, a
  // short name of the tool and the kind of file: "/r/", "TarkJob~815", "_10", "AggRef",
  // "_Log.txt".
  EXPECT_EQ(agg->spec.log_file, "/r/TarkJob~815_10AggRef_Log.txt");
  EXPECT_EQ(agg->spec.status_file, "/r/TarkJob~815_10AggRef_Stat.txt");
  // This type of line has no summary file, which is why its arguments below hold no -Summary
  // either.
  EXPECT_EQ(agg->spec.summary_file, "");
  // The stored " 5 " is kept in two forms: the trimmed text here and the numbers read from it
  // further down.
  EXPECT_EQ(agg->spec.wait_for.text, "5");
  EXPECT_EQ(agg->spec.arguments,
            (std::vector<std::string>{"-StatusFile", "/r/TarkJob~815_10AggRef_Stat.txt", "-LogFile",
                                      "/r/TarkJob~815_10AggRef_Log.txt"}));
  EXPECT_EQ(agg->spec.wait_for.numbers, std::vector<std::int16_t>{5});
  auto q = run.lines.Find(100);
  // The line's own options come before the file arguments. They are split here, while the options
  // field keeps the one text they came from.
  EXPECT_EQ(q->spec.arguments, (std::vector<std::string>{
                                   "-s", "x.q", "-Summary", "/r/TarkJob~815_100RunQuillon_Sum.txt",
                                   "-StatusFile", "/r/TarkJob~815_100RunQuillon_Stat.txt",
                                   "-LogFile", "/r/TarkJob~815_100RunQuillon_Log.txt"}));
  EXPECT_EQ(q->spec.options, "-s x.q");  // as stored
  auto user = run.lines.Find(7);
  // The blank in the path does not split it: the program is kept apart from its arguments and is
  // not parsed out of a command line.
  EXPECT_EQ(user->spec.program, "/b/run me");
  EXPECT_EQ(user->spec.user_program, "/b/run me");
  // A line with a batch file of its own gets nothing but its options. The -StatusFile and -LogFile
  // switches are for the tools, so this program has to know its files by itself.
  EXPECT_EQ(user->spec.arguments, (std::vector<std::string>{"-x", "1"}));
  EXPECT_EQ(user->spec.log_file, "/b/l");
  // The status of such a line is read from the file named in int_err_file, and no name in the run
  // folder is made up for it.
  EXPECT_EQ(user->spec.status_file, "/b/e");
  // An unknown type does not reject the job. The line is prepared with an empty program, so
  // whoever starts lines must expect that.
  EXPECT_EQ(run.lines.Find(8)->spec.program, "");
  EXPECT_FALSE(run.lines.Has(9));  // "True" is not "true"
}

TEST_F(PrepareTest, UnpreparableRowsRejectTheWholeJob) {
  // Reasons count the rows of the table from 1, inactive ones included. In the third case the
  // inactive second row does not take the number 10 but is still counted, so the clash is told for
  // row 3. That row says "10.0", which shows that numbers are compared as values and not as text.
  struct Case {
    std::vector<LineSpec> lines;
    const char* reason;
  } cases[] = {
      {{Row("10"), Row("ten")}, "row 2: the job line number \"ten\" is not a number"},
      {{Row("40000")}, "row 1: the job line number 40000 is outside -32768 to 32767"},
      {{Row("10"), Row("10", [](LineSpec& l) { l.active = "false"; }), Row("10.0")},
       "row 3: job line number 10 is used by an earlier active row"},
      {{Row("10", [](LineSpec& l) { l.stop_on_error = ""; })},
       "row 1 (job line 10): stop_on_error \"\" is neither true nor false"},
  };
  for (const Case& c : cases) {
    JobLineTable table = test::MakeTable(c.lines);
    JobRun run;
    EXPECT_FALSE(PrepareJobLines(test::JobOf(table, {}), "/r/", "TarkJob~1", kTools, run));
    // Preparation is all or nothing: in the first case row 10 is fine by itself, yet it must not
    // stay behind in a run that was rejected because of row 2.
    EXPECT_EQ(run.lines.Size(), 0u);
    // ASSERT is used because the next line reads the first note, which would be out of bounds if
    // there were none.
    ASSERT_EQ(run.fatal_notes.size(), 1u);
    EXPECT_EQ(run.fatal_notes[0], std::string("The job cannot be run: ") + c.reason);
  }
}

TEST_F(PrepareTest, RetryCopiesAreNumberedAboveTheHighestAndNamedRptN) {
  JobLineTable table = test::MakeTable({
      Row("10",
          [](LineSpec& l) {
            l.type = "Refresh Aggregates";
            l.wait = "5";
            l.repeat_on_error = "10";
          }),
      Row("30",
          [](LineSpec& l) {
            l.type = "Run Quillon script";
            l.options = "-q";
          }),
      Row("20",
          [](LineSpec& l) {
            l.own_batch_file = "/b/x";
            l.int_err_file = "/b/e";
          }),
  });
  JobRun run;
  ASSERT_TRUE(PrepareJobLines(test::JobOf(table, {}), "/r/", "TarkJob~2", kTools, run));
  // Each call adds a line to the run it is given. The first copy is still read after more have
  // been added, so a line has to stay where it is, and stay alive, while the list grows.
  auto first = CreateRetryLine(run, *run.lines.Find(10));
  auto second = CreateRetryLine(run, *run.lines.Find(10));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->spec.number, 40);
  EXPECT_EQ(second->spec.number, 50);
  EXPECT_EQ(first->OriginalNumber(), 10);
  // The file name keeps the original's number 10 and gets the retry part before the extension, so
  // the attempts leave their files side by side and none overwrites another's.
  EXPECT_EQ(first->spec.log_file, "/r/TarkJob~2_10AggRef_Log_Rpt1.txt");
  EXPECT_EQ(second->spec.status_file, "/r/TarkJob~2_10AggRef_Stat_Rpt2.txt");
  // What the line waits for and what it repeats on are carried over unchanged; only the number and
  // the names of the files are new.
  EXPECT_EQ(first->spec.wait_for.text, "5");
  EXPECT_EQ(first->spec.repeat_on_error.text, "10");
  // The arguments have to be made anew for a copy. With the original's arguments the tool would
  // write the files of the first attempt while the engine looked at those of the second.
  EXPECT_EQ(first->spec.arguments,
            (std::vector<std::string>{"-StatusFile", "/r/TarkJob~2_10AggRef_Stat_Rpt1.txt",
                                      "-LogFile", "/r/TarkJob~2_10AggRef_Log_Rpt1.txt"}));
  EXPECT_EQ(first->copy_of, std::optional<std::int16_t>(10));
  // A copy of a copy carries two retry parts and names the copy as its original.
  auto nested = CreateRetryLine(run, *first);
  // The highest number is 50 by now, although the line being copied is 40.
  EXPECT_EQ(nested->spec.number, 60);
  EXPECT_EQ(nested->OriginalNumber(), 40);
  EXPECT_EQ(nested->spec.log_file, "/r/TarkJob~2_10AggRef_Log_Rpt1_Rpt1.txt");
  auto quillon = CreateRetryLine(run, *run.lines.Find(30));
  EXPECT_EQ(quillon->spec.summary_file, "/r/TarkJob~2_30RunQuillon_Sum_Rpt1.txt");
  EXPECT_EQ(quillon->spec.arguments,
            (std::vector<std::string>{"-q", "-Summary", "/r/TarkJob~2_30RunQuillon_Sum_Rpt1.txt",
                                      "-StatusFile", "/r/TarkJob~2_30RunQuillon_Stat_Rpt1.txt",
                                      "-LogFile", "/r/TarkJob~2_30RunQuillon_Log_Rpt1.txt"}));
  auto user = CreateRetryLine(run, *run.lines.Find(20));
  // The paths of a user's own batch file are not renamed, so the copy reads its status from the
  // same file as the original did.
  EXPECT_EQ(user->spec.status_file, "/b/e");
  EXPECT_EQ(user->spec.program, "/b/x");
  EXPECT_EQ(run.lines.Find(10)->copies_not_done, 2);
  // The three prepared rows take the positions 0 to 2, so the first two copies are at 3 and 4. The
  // nested copy comes after them and is not listed here.
  EXPECT_EQ(run.lines.Find(10)->copies, (std::vector<std::size_t>{3, 4}));  // their positions
}

TEST(RetryLine, NoCopyBeyond32767) {
  JobRun run;
  // Copies are numbered in steps of ten, so the next number would be 32770. The free numbers from
  // 32761 to 32767 are not used instead.
  run.lines.Add(32760)->spec.type = "User Batchfile";
  EXPECT_EQ(CreateRetryLine(run, *run.lines.Find(32760)), nullptr);
  // The refusal has to come before anything is added: the list still holds the original alone.
  EXPECT_EQ(run.lines.Size(), 1u);
}

TEST(RunFolder, StampIsDateUnderscoreTwentyFourHourTime) {
  struct Case {
    int year, month, day, hour, minute, second;
    const char* stamp;
  } cases[] = {
      {2026, 3, 4, 5, 6, 7, "20260304_050607"},
      {2026, 12, 31, 23, 59, 59, "20261231_235959"},
      {2027, 1, 1, 15, 0, 0, "20270101_150000"},  // 24-hour clock
      {2026, 6, 9, 0, 0, 0, "20260609_000000"},
  };
  for (const Case& c : cases) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so March 2026 is stored as 126 and 2. The
    // day, the hour and the rest are taken as they are.
    t.tm_year = c.year - 1900;
    t.tm_mon = c.month - 1;
    t.tm_mday = c.day;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    t.tm_sec = c.second;
    EXPECT_EQ(RunFolderStamp(t), c.stamp);
  }
}

TEST(RunFolder, RunIdIsTarkJobAndANumberUpTo99998) {
  std::set<std::string> seen;
  // The id is drawn at random, so a single one would prove little. Each of the 200 has to keep the
  // form and the range.
  for (int i = 0; i < 200; ++i) {
    const std::string id = MakeRunId();
    ASSERT_TRUE(id.starts_with("TarkJob~")) << id;
    // "TarkJob~" has eight characters; what follows has to be the number alone.
    const std::string digits = id.substr(8);
    ASSERT_FALSE(digits.empty()) << id;
    ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << id;
    EXPECT_TRUE(digits == "0" || digits[0] != '0') << id;  // no leading zeros
    // The length is asserted before the conversion, since std::stoi throws for a number that does
    // not fit an int.
    ASSERT_LE(digits.size(), 5u) << id;
    EXPECT_LE(std::stoi(digits), 99998) << id;
    seen.insert(id);
  }
  EXPECT_GT(seen.size(), 1u);  // drawn anew for every run
}

// Runs started in one second share the run folder: each must hold an id no other run there has,
// or two runs that drew the same number would write each other's files.
TEST(RunFolder, EachRunInAFolderHoldsAnIdOfItsOwn) {
  TempDir dir;
  test::LogSocket log(dir / "log.sock");
  // Makes a source of ids that plays back a fixed list and then repeats its last entry:
  // {"TarkJob~6", "TarkJob~7"} gives 6, 7, 7 and so on. The lambda is mutable because it moves its
  // own position forward. The list must not be empty, or size() - 1 would wrap around.
  auto drawing = [](std::vector<std::string> ids) {
    return [ids, next = std::size_t{0}]() mutable { return ids[std::min(next++, ids.size() - 1)]; };
  };
  RunFolder first;
  ASSERT_EQ(first.Open(dir / "run/"), RunFolder::State::kUsable);
  // An id counts as taken when its _RepDef.txt is already in the folder, so one file written by
  // hand is enough to play an earlier run.
  test::WriteFile(dir / "run/TarkJob~5_RepDef.txt", "an earlier run's");
  // The first two draws meet that file and are passed over; the third is free.
  EXPECT_EQ(ClaimRunId(first, drawing({"TarkJob~5", "TarkJob~5", "TarkJob~6"})), "TarkJob~6");
  // Claiming creates the file at once, still empty. Its presence is what keeps other runs off the
  // id until the report input is written.
  EXPECT_EQ(test::ReadFile(dir / "run/TarkJob~6_RepDef.txt"), "");  // held from the start
  RunFolder second;  // the same second, the same folder
  ASSERT_EQ(second.Open(dir / "run/"), RunFolder::State::kUsable);
  EXPECT_EQ(ClaimRunId(second, drawing({"TarkJob~6", "TarkJob~7"})), "TarkJob~7");
  // The held file takes the run's input at the end, as a new file would.
  JobRun run;
  ReportInputs inputs;
  // The run must recognise the file as the one it holds. Taken for another run's file, it would
  // send the inputs to the fallback folder and make the result 2, as happens further down.
  EXPECT_EQ(WriteReportInputFiles(
                first, dir / "run/", "TarkJob~6", "First", run,
                ReportStamp::At(std::chrono::system_clock::from_time_t(1797854400)), inputs),
            0);
  EXPECT_FALSE(inputs.fallback);
  EXPECT_EQ(test::ReadReportInput(dir / "run/TarkJob~6_RepDef.txt"), test::AdminHead("First"));
  // No free id in kRunIdTries draws: the id stays unheld, and the run's inputs go elsewhere
  // rather than over the other run's.
  RunFolder crowded;
  ASSERT_EQ(crowded.Open(dir / "run/"), RunFolder::State::kUsable);
  int draws = 0;
  // The source offers nothing but the taken id, so the claim gives up and returns that id all the
  // same. A returned id alone therefore does not tell that it is held.
  EXPECT_EQ(ClaimRunId(crowded,
                       [&draws] {
                         ++draws;
                         return std::string("TarkJob~5");
                       }),
            "TarkJob~5");
  // The limit on the draws is what ends the search in a folder where every drawn id is taken.
  EXPECT_EQ(draws, kRunIdTries);
  ReportInputs moved;
  EXPECT_EQ(WriteReportInputFiles(
                crowded, dir / "run/", "TarkJob~5", "Crowded", run,
                ReportStamp::At(std::chrono::system_clock::from_time_t(1797854400)), moved),
            2);
  EXPECT_TRUE(moved.fallback);
  // The other run's text is still whole, so the inputs were not written over it.
  EXPECT_EQ(test::ReadFile(dir / "run/TarkJob~5_RepDef.txt"), "an earlier run's");
  // A folder that could not be made holds nothing: one draw, as before.
  RunFolder missing;
  // The parent folder "no" does not exist, and Open does not make it, so the run folder cannot be
  // created.
  ASSERT_EQ(missing.Open(dir / "no/run/"), RunFolder::State::kNotCreated);
  draws = 0;
  ClaimRunId(missing, [&draws] {
    ++draws;
    return std::string("TarkJob~8");
  });
  // Without a folder there is nothing an id could clash with, so drawing again would gain nothing.
  EXPECT_EQ(draws, 1);
}

TEST(JobLineReport, RunStatusRule) {
  struct Case {
    bool failed, skipped, repeated, stop_on_error;
    // The status is passed in and changed in place, line after line: 0 is clean, 1 means a line
    // failed, and 2 is fatal. The last case starts at 2 with a failure that alone would give 1,
    // and 2 has to remain.
    std::int16_t before, after;
  } cases[] = {
      {false, false, false, true, 0, 0},  // success leaves it
      {false, true, false, true, 0, 0},   // so does a skip
      {true, false, false, false, 0, 1},  // a failure makes it 1
      {true, false, true, false, 0, 0},   // unless the line was repeated
      {true, false, true, true, 0, 2},    // stop on error makes it fatal anyway
      {true, false, false, false, 2, 2},  // it never goes down
  };
  for (const Case& c : cases) {
    LineRun line;
    line.state = c.failed ? LineState::Failed : c.skipped ? LineState::Skipped : LineState::Ok;
    line.repeated = c.repeated;
    line.spec.stop_on_error = c.stop_on_error;
    std::ostringstream out;
    std::int16_t status = c.before;
    // The third argument marks a retry, which matters for the heading only; the status rule takes
    // the repetition from the line itself.
    WriteJobLineReport(out, line, false, status);
    EXPECT_EQ(status, c.after) << c.failed << c.skipped << c.repeated << c.stop_on_error;
  }
}

TEST(JobLineReport, BlockTexts) {
  LineRun quillon;
  quillon.state = LineState::Ok;
  quillon.spec.description = "Script";
  quillon.spec.type = "Run Quillon script";
  quillon.spec.summary_file = "/r/sum.txt";
  quillon.spec.log_file = "/r/log.txt";
  std::ostringstream out;
  std::int16_t status = 0;
  WriteJobLineReport(out, quillon, false, status);
  // The line was given no times, so the two time lines are there with nothing behind the colon.
  // The summary path is written bare under FileInclude, while the log path is quoted under its
  // FileLink. Every line ends with CR LF.
  EXPECT_EQ(out.str(),
            "<Heading>\r\nScript (Run Quillon script)  :  OK\r\n<FileSummary>\r\n"
            "Start Time\t: \r\nEnd Time  \t: \r\n</FileSummary>\r\n<FileInclude>\r\n"
            "/r/sum.txt\r\n<FileLink Name=\"Detailed Logfile info can be found here\">\r\n"
            "\"/r/log.txt\"\r\n");
  LineRun skipped;
  skipped.state = LineState::Skipped;
  std::ostringstream out2;
  WriteJobLineReport(out2, skipped, true, status);
  // A skipped line gets no time lines, and without file paths the include and link parts are left
  // out as well. The three blanks after "Retry" are one that follows the word and two that belong
  // to the separator; the empty description and type add nothing, not even brackets.
  EXPECT_EQ(out2.str(), "<Heading>\r\nRetry   :  SKIPPED\r\n<FileSummary>\r\n</FileSummary>\r\n");
}

TEST(ReportInputFiles, EmptyRunAndUnusableFolder) {
  TempDir dir;
  test::LogSocket log(dir / "log.sock");
  RunFolder folder;
  ASSERT_EQ(folder.Open(dir / "run/"), RunFolder::State::kUsable);
  JobRun run;
  ReportInputs inputs;
  // A run without lines is no error: the result is 0, the admin input has only its head, and the
  // user input says that the run finished without errors.
  EXPECT_EQ(WriteReportInputFiles(
                folder, dir / "run/", "TarkJob~5", "Nothing", run,
                ReportStamp::At(std::chrono::system_clock::from_time_t(1797854400)), inputs),
            0);
  EXPECT_EQ(inputs.admin_input, dir / "run/TarkJob~5_RepDef.txt");
  EXPECT_EQ(test::ReadReportInput(inputs.admin_input), test::AdminHead("Nothing"));
  EXPECT_EQ(test::ReadReportInput(inputs.user_input),
            test::UserLines("Nothing", "Finished without errors"));
  EXPECT_FALSE(inputs.fallback);
  // A folder that cannot be made: private copies that say why, a fatal result, the log entry.
  RunFolder missing;
  ASSERT_EQ(missing.Open(dir / "no/run/"), RunFolder::State::kNotCreated);
  ReportInputs moved;
  EXPECT_EQ(WriteReportInputFiles(
                missing, dir / "no/run/", "TarkJob~5", "D", run,
                ReportStamp::At(std::chrono::system_clock::from_time_t(1797854400)), moved),
            2);
  // Asserted because the lines below dereference the fallback.
  ASSERT_TRUE(moved.fallback);
  EXPECT_EQ(moved.admin_input, moved.fallback->path() + "TarkJob~5_RepDef.txt");
  // The reason is taken from the folder object, so the test does not depend on the wording of the
  // system's error message.
  const std::string note = "The run folder could not be used (" + missing.reason() +
                           "); the report inputs were written to a private temporary folder";
  // The unusable folder is reported in the form of a failed job line, with heading and times.
  // ReadReportInput shows the times as T, so the clock does not matter here.
  EXPECT_EQ(test::ReadReportInput(moved.admin_input),
            test::Concat({test::AdminHead("D"),
                          {"<Heading>", note + "  :  FAILED", "<FileSummary>", "Start Time\t: T",
                           "End Time  \t: T", "</FileSummary>"}}));
  std::vector<std::string> user = test::UserLines("D", "Finished with fatal error");
  // The note goes in front of the last line of the user input, which has to stay last.
  user.insert(user.end() - 1, "Run Folder\t: " + note);
  EXPECT_EQ(test::ReadReportInput(moved.user_input), user);
  struct stat st {};
  ASSERT_EQ(stat(moved.fallback->path().c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries. What is left must be access for
  // the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The path is copied first, because the reset destroys the object that holds it, and the folder
  // goes with it.
  const std::string private_folder = moved.fallback->path();
  moved.fallback.reset();
  EXPECT_FALSE(std::filesystem::exists(private_folder));  // removed once used
  EXPECT_EQ(log.Drain().size(), 2u);
}

}  // namespace
}  // namespace zeljob
