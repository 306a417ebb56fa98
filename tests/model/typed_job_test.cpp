/*
 * Checks how BuildJobSpec turns a table of cells and a header into a typed job. It yields typed
 * values for the lines, the findings of the check, the reason a run would refuse the job, and the
 * waves in which lines can start. The run and the check read the same cells by different rules, so
 * many cases state both answers. The helpers lead from RowCells through TableOf and SpecOf to a
 * JobSpec, and Findings flattens its findings to text, so the comparisons also fix their order.
 */
#include "model/typed_job.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zeljob {
namespace {

// One row of a test job; the cells a case does not set hold what a saved job line holds.
struct RowCells {
  // The tests fill a row by position from a braced list, so the order of these parameters matters:
  // most are strings, and two exchanged ones would still compile. The number is a Cell so that a
  // case can pass a null one.
  RowCells(Cell number_cell, std::string active_cell = "true", std::string wait_cell = "",
           std::string stop_cell = "false", std::string limit_cell = "",
           std::string repeat_on_error_cell = "", std::string type_cell = "Stage Loader",
           std::string skip_on_error_cell = "")
      : number(std::move(number_cell)),
        active(std::move(active_cell)),
        wait(std::move(wait_cell)),
        stop(std::move(stop_cell)),
        limit(std::move(limit_cell)),
        repeat_on_error(std::move(repeat_on_error_cell)),
        type(std::move(type_cell)),
        skip_on_error(std::move(skip_on_error_cell)) {}
  Cell number;
  std::string active;
  std::string wait;
  std::string stop;
  std::string limit;
  std::string repeat_on_error;
  std::string type;
  std::string skip_on_error;
};

JobLineTable TableOf(const std::vector<RowCells>& rows) {
  JobLineTable t;
  for (const RowCells& cells : rows) {
    const std::int32_t r = t.AppendRow();
    // A new row's cells hold nothing; a saved line has empty texts, so they are filled before the
    // case's own values are set.
    for (Cell& c : t.RowAt(r)) c = std::string();
    t.At(kColNumber, r) = cells.number;
    t.At(kColDescription, r) = "line " + cells.number.Text();
    t.At(kColType, r) = cells.type;
    t.At(kColActive, r) = cells.active;
    t.At(kColWait, r) = cells.wait;
    t.At(kColStopOnError, r) = cells.stop;
    t.At(kColTimeLimit, r) = cells.limit;
    t.At(kColRepeatOnError, r) = cells.repeat_on_error;
    t.At(kColSkipOnError, r) = cells.skip_on_error;
  }
  return t;
}

// Every name is filled in and the last field, the cap, is blank, which adds no finding; what a
// test sees then comes from its rows.
const JobSpecHeader kHeader{"nightly", "admin.html", "users.html", "logs", ""};

JobSpec SpecOf(const std::vector<RowCells>& rows, const JobSpecHeader& header = kHeader) {
  const JobLineTable table = TableOf(rows);
  return BuildJobSpec(table, table.JobLineCount(), header);
}

std::vector<std::string> Findings(const JobSpec& spec) {
  std::vector<std::string> out;
  // A negative row marks a finding about the job as a whole, which has no line number to show.
  for (const JobSpecFinding& f : spec.findings)
    out.push_back((f.row < 0 ? std::string("job") : "line " + f.line) +
                  (f.error() ? ": error: " : ": warning: ") + f.text);
  return out;
}

TEST(JobSpec, NumbersAsTheRunAndTheCheckReadThem) {
  // The four readings of one number cell. is_number tells whether the text is numeric at all; run
  // is the number rounded to 16 bits; strict takes plain whole numbers from 1 to 32767; rounded
  // has 32 bits. So 40000 has a rounded value but no run value, and 1e12 is a number with neither.
  struct Case {
    Cell cell;
    bool is_number;
    std::optional<std::int16_t> run;
    std::optional<std::int16_t> strict;
    std::optional<std::int32_t> rounded;
    std::string rejection;
  };
  const std::vector<Case> cases = {
      {"10", true, 10, 10, 10, ""},
      {" 12 ", true, 12, 12, 12, ""},
      {"12.5", true, 12, std::nullopt, 12, ""},  // halves to even
      {"13.5", true, 14, std::nullopt, 14, ""},
      {"1e2", true, 100, std::nullopt, 100, ""},
      {"0", true, 0, std::nullopt, 0, ""},
      {"-3", true, -3, std::nullopt, -3, ""},
      {"32767", true, 32767, 32767, 32767, ""},
      {"40000", true, std::nullopt, std::nullopt, 40000,
       "row 1: the job line number 40000 is outside -32768 to 32767"},
      {"1e12", true, std::nullopt, std::nullopt, std::nullopt,
       "row 1: the job line number 1e12 is outside -32768 to 32767"},
      {"1,5", false, std::nullopt, std::nullopt, std::nullopt,
       "row 1: the job line number \"1,5\" is not a number"},
      {"", false, std::nullopt, std::nullopt, std::nullopt,
       "row 1: the job line number \"\" is not a number"},
      {Cell::Null(), false, std::nullopt, std::nullopt, std::nullopt,
       "row 1: the job line number \"\" is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("cell \"" + c.cell.Text() + "\"");
    const JobSpec spec = SpecOf({{c.cell}});
    ASSERT_EQ(spec.lines.size(), 1u);
    const JobLineSpec& line = spec.lines[0];
    EXPECT_EQ(line.number_is_number, c.is_number);
    EXPECT_EQ(line.number, c.run);
    EXPECT_EQ(line.strict_number, c.strict);
    EXPECT_EQ(line.number_rounded, c.rounded);
    // The refusal names just the row, as there is no usable job line number to add; with a single
    // row, the job's refusal is the same text.
    EXPECT_EQ(line.run_rejection, c.rejection);
    EXPECT_EQ(spec.run_rejection, c.rejection);
    // The check objects to every number it does not take as strict, whatever the run does.
    const bool objects =
        !spec.findings.empty() && spec.findings[0].topic == JobSpecFinding::Topic::kNumber;
    // For 0, -3, 12.5 and 1e2 the two part ways: the run takes them, the check objects.
    EXPECT_EQ(objects, !c.strict);
  }
}

TEST(JobSpec, DuplicateAndInactiveNumbers) {
  // An inactive row may share a number; 10.2 is 10 to the run (a duplicate it refuses) and no
  // number to the check. A run refuses the job at its first such row and reads no further.
  for (const bool duplicate_first : {false, true}) {
    // In both orders the fourth row is the first to be refused: either the second active 20, or
    // 10.2, which the run rounds to the 10 of row 1. The inactive 20 in row 2 does not count as a
    // use of the number.
    const std::vector<RowCells> rows =
        duplicate_first ? std::vector<RowCells>{{"10"}, {"20", "false"}, {"20"}, {"20"}, {"10.2"}}
                        : std::vector<RowCells>{{"10"}, {"20", "false"}, {"20"}, {"10.2"}, {"20"}};
    const JobSpec spec = SpecOf(rows);
    const std::size_t refused = 3;
    EXPECT_EQ(spec.lines[1].run_rejection, "");
    EXPECT_EQ(spec.lines[2].run_rejection, "");
    EXPECT_EQ(spec.lines[refused].run_rejection,
              duplicate_first ? "row 4: job line number 20 is used by an earlier active row"
                              : "row 4: job line number 10 is used by an earlier active row");
    // The last row would be refused as well, but the run has stopped reading at row 4, so it has
    // no refusal of its own.
    EXPECT_EQ(spec.lines[4].run_rejection, "");
    EXPECT_EQ(spec.run_rejection, spec.lines[refused].run_rejection);
    const std::string not_whole =
        "line 10.2: error: the job line number \"10.2\" is not a whole number from 1 to 32767";
    const std::string twice =
        "line 20: error: job line number 20 is also that of the active line in row 3";
    const std::vector<std::string> expected = duplicate_first
                                                  ? std::vector<std::string>{twice, not_whole}
                                                  : std::vector<std::string>{not_whole, twice};
    // The check reads on, so it reports both rows, in table order.
    EXPECT_EQ(Findings(spec), expected);
    EXPECT_FALSE(spec.lines[1].active);
    // An inactive line still has a number, which lets a finding tell an inactive line from one
    // that does not exist.
    EXPECT_EQ(spec.lines[1].lenient_number, 20);
    // Neither line waits, so both stand in the first wave; the second 20 adds no entry.
    EXPECT_EQ(spec.waves, (std::vector<std::vector<std::int16_t>>{{10, 20}}));
  }
}

TEST(JobSpec, ListsNamingNothingInactiveLinesAndThemselves) {
  const JobSpec spec = SpecOf({
      {"10", "true", "", "false", "", "10"},
      {"20", "false"},
      {" 30", "true", " 10, 20,x,,99999, 5 ", "false", "", "", "Stage Loader", "40"},
      {"40", "true", "30,40"},
  });
  const JobLineSpec& thirty = spec.lines[2];
  // The text loses the blanks at its ends but keeps those between the items.
  EXPECT_EQ(thirty.ListText(JobLineList::kWait), "10, 20,x,,99999, 5");
  // The run's reading: what names no line stays in (a run passes it over), what cannot name a
  // line (beyond 16 bits) is left out.
  EXPECT_EQ(thirty.List(JobLineList::kWait), (std::vector<std::int16_t>{10, 20, 0, 0, 5}));
  // A skip list may name a line further down; no finding comes of it.
  EXPECT_EQ(thirty.List(JobLineList::kSkipOnError), (std::vector<std::int16_t>{40}));
  EXPECT_EQ(spec.lines[0].List(JobLineList::kRepeatOnError), (std::vector<std::int16_t>{10}));
  EXPECT_EQ(
      Findings(spec),
      (std::vector<std::string>{
          "line 10: warning: its repeat on error list names the line itself: it is repeated "
          "until the numbers run out",
          "line 30: warning: its wait list names the inactive line 20: the run passes it over",
          "line 30: warning: its wait list item \"x\" names no line of the job: the run passes it "
          "over",
          "line 30: warning: its wait list item \"\" names no line of the job: the run passes it "
          "over",
          "line 30: warning: its wait list item \"99999\" names no line of the job: the run "
          "passes it over",
          "line 30: warning: its wait list item \"5\" names no line of the job: the run passes it "
          "over",
          "line 40: error: it waits for itself",
      }));
  EXPECT_EQ(spec.waves, (std::vector<std::vector<std::int16_t>>{{10}, {30}}));
}

TEST(JobSpec, CyclesStandWithTheirFirstLine) {
  // 10 waits for 30, 30 for 20 and 20 for 10. The cycle is reported once, at its first line, with
  // the numbers in table order and not in the order of the waiting.
  const JobSpec spec =
      SpecOf({{"10", "true", "30"}, {"20", "true", "10", "maybe"}, {"30", "true", "20"}, {"40"}});
  EXPECT_EQ(Findings(spec),
            (std::vector<std::string>{
                "line 10: error: the lines 10, 20, 30 wait for each other in a cycle",
                "line 20: error: stop_on_error \"maybe\" is neither true nor false",
            }));
  EXPECT_EQ(spec.waves, (std::vector<std::vector<std::int16_t>>{{40}}));
}

TEST(JobSpec, FlagsAndTimeLimits) {
  struct Case {
    std::string stop;
    std::string limit;
    std::optional<bool> stop_on_error;
    std::optional<std::int32_t> time_limit;
    std::string rejection;
  };
  // A flag may have blanks around it and any case, and a number counts as true unless it is 0, so
  // "2" is true; an empty flag is refused. An empty limit gives 0, yet a written "0" is refused,
  // since the range starts at 1. The longest limit, 604800 seconds, is seven days.
  const std::vector<Case> cases = {
      {"true", "", true, 0, ""},
      {" FALSE ", " 60 ", false, 60, ""},
      {"0", "604800", false, 604800, ""},
      {"2", "1", true, 1, ""},
      {"yes", "", std::nullopt, 0,
       "row 1 (job line 7): stop_on_error \"yes\" is neither true nor false"},
      {"", "", std::nullopt, 0, "row 1 (job line 7): stop_on_error \"\" is neither true nor false"},
      {"true", "604801", true, std::nullopt,
       "row 1 (job line 7): time_limit \"604801\" is not a whole number of seconds from 1 to "
       "604800"},
      {"true", "0", true, std::nullopt,
       "row 1 (job line 7): time_limit \"0\" is not a whole number of seconds from 1 to 604800"},
      {"true", "1.5", true, std::nullopt,
       "row 1 (job line 7): time_limit \"1.5\" is not a whole number of seconds from 1 to 604800"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("stop \"" + c.stop + "\", limit \"" + c.limit + "\"");
    const JobSpec spec = SpecOf({{"7", "true", "", c.stop, c.limit}});
    const JobLineSpec& line = spec.lines[0];
    EXPECT_EQ(line.stop_on_error, c.stop_on_error);
    EXPECT_EQ(line.time_limit, c.time_limit);
    EXPECT_EQ(line.run_rejection, c.rejection);
    // Each cell without a value brings one finding, and a good row brings none.
    EXPECT_EQ(spec.findings.size(), (c.stop_on_error ? 0u : 1u) + (c.time_limit ? 0u : 1u));
  }
}

// srun options of a line: split like options; what could hand srun a program or end its options
// is an error of the line and refuses the run.
TEST(JobSpec, SlurmArguments) {
  struct Case {
    std::string cell;
    std::optional<std::vector<std::string>> arguments;
    std::string fault;  // after "slurm_arguments "<cell>" cannot be split into srun options: "
  };
  // Double quotes hold words together, and a backslash keeps a quote inside them. A word without a
  // dash passes after an option, as "2" after "-c", but not at the start, as "bigmem". A blank
  // cell gives an empty list, which differs from no list at all: that one means the cell could not
  // be split.
  const std::vector<Case> cases = {
      {"", std::vector<std::string>{}, ""},
      {"   ", std::vector<std::string>{}, ""},
      {"--mem=4G -c 2", std::vector<std::string>{"--mem=4G", "-c", "2"}, ""},
      {"--partition \"etl night\" --comment=\"a \\\"b\\\"\"",
       std::vector<std::string>{"--partition", "etl night", "--comment=a \"b\""}, ""},
      {"--comment=\"open", std::nullopt, "a double quote is not closed"},
      {"bigmem --mem=1G", std::nullopt,
       "\"bigmem\" is no option (srun would run it as the program)"},
      {"--mem=1G -- /bin/rm", std::nullopt,
       "\"--\" would end srun's options before the line's program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    JobLineTable table = TableOf({{"7"}});
    // RowCells has no field for this column, so the cell is set once the table is built.
    table.At(kColSlurmArguments, 0) = c.cell;
    const JobSpec spec = BuildJobSpec(table, table.JobLineCount(), kHeader);
    const JobLineSpec& line = spec.lines[0];
    EXPECT_EQ(line.slurm_arguments, c.arguments);
    if (c.fault.empty()) {
      EXPECT_EQ(Findings(spec), std::vector<std::string>{});
      EXPECT_EQ(line.run_rejection, "");
      // The rest of the loop is for cells with a fault.
      continue;
    }
    // The finding and the run's refusal share this text and differ in what stands before it.
    const std::string fault =
        "slurm_arguments \"" + c.cell + "\" cannot be split into srun options: " + c.fault;
    EXPECT_EQ(Findings(spec), std::vector<std::string>{"line 7: error: " + fault});
    EXPECT_EQ(line.run_rejection, "row 1 (job line 7): " + fault);
  }
}

TEST(JobSpec, TheHeaderAndTheCap) {
  struct Case {
    std::string cap;
    std::optional<std::int32_t> value;
  };
  // A blank cap gives 0, while a written 0 is out of range, as with the time limit.
  for (const Case& c : std::vector<Case>{{"", 0},
                                         {" 4 ", 4},
                                         {"32767", 32767},
                                         {"0", std::nullopt},
                                         {"32768", std::nullopt},
                                         {"x", std::nullopt}}) {
    SCOPED_TRACE("cap \"" + c.cap + "\"");
    JobSpecHeader header = kHeader;
    header.max_parallel_lines = c.cap;
    const JobSpec spec = SpecOf({{"10"}}, header);
    EXPECT_EQ(spec.max_parallel_lines, c.value);
    // The text is kept as written, blanks included, beside the value read from it.
    EXPECT_EQ(spec.max_parallel_lines_text, c.cap);
    EXPECT_EQ(spec.findings.empty(), c.value.has_value());
  }
  // A job without rows, so the findings come from the header alone. A description of one blank
  // counts as empty. The two errors come first: the cap and the log file directory.
  const JobSpec empty = SpecOf({}, {" ", "", "", "", "many"});
  EXPECT_EQ(Findings(empty),
            (std::vector<std::string>{
                "job: error: MaxParallelLines \"many\" is not a whole number from 1 to 32767",
                "job: error: the log file directory is empty",
                "job: warning: the description is empty",
                "job: warning: the administrators' report file name is empty",
                "job: warning: the end users' report file name is empty",
            }));
  // The refusal stays empty although the header has errors, so a caller has to look at the
  // findings as well.
  EXPECT_TRUE(empty.run_rejection.empty());
}

TEST(JobSpec, TypesAndTheirFiles) {
  JobLineTable table = TableOf({{"10", "true", "", "false", "", "", "User Batchfile"},
                                {"20", "true", "", "false", "", "", "User Batchfile"},
                                {"30", "true", "", "false", "", "", "Stage loader"},
                                {"40", "false", "", "false", "", "", "nothing"}});
  table.At(kColOwnProgram, 1) = "/opt/load.sh";
  table.At(kColIntLogFile, 1) = "load.log";
  table.At(kColIntErrFile, 1) = "load.status";
  table.At(kColOptions, 1) = "-x 1";
  const JobSpec spec = BuildJobSpec(table, table.JobLineCount(), kHeader);
  const JobLineSpec& own = spec.lines[1];
  // The next line reads through the pointer, so a missing type must end the test here.
  ASSERT_NE(own.type, nullptr);
  EXPECT_EQ(own.type->name, kUserBatchfile);
  EXPECT_EQ(own.own_batch_file, "/opt/load.sh");
  EXPECT_EQ(own.log_file, "load.log");
  EXPECT_EQ(own.status_file, "load.status");
  EXPECT_EQ(own.options, "-x 1");
  EXPECT_EQ(spec.lines[2].type, nullptr);  // names are case-sensitive
  EXPECT_EQ(Findings(spec), (std::vector<std::string>{
                                "line 10: error: a \"User Batchfile\" line without a batch file",
                                "line 30: error: the type \"Stage loader\" has no program",
                            }));
  // Only the rows in use, and no more than asked for.
  EXPECT_EQ(BuildJobSpec(table, 2, kHeader).lines.size(), 2u);
  // The picture of a job reads the same lines without the findings.
  const JobSpec values =
      BuildJobSpec(table, table.JobLineCount(), kHeader, JobSpecFindings::kLeaveOut);
  EXPECT_TRUE(values.findings.empty());
  EXPECT_EQ(values.lines.size(), spec.lines.size());
  EXPECT_EQ(values.lines[1].own_batch_file, "/opt/load.sh");
}

}  // namespace
}  // namespace zeljob
