/*
 * Generates random job documents, exports each to a file, imports it and compares the result with
 * the original. Document fields must come back unchanged, while table rows are compared with a
 * model of the changes a trip may make, such as a null cell that gains a default. What was read is
 * then written and read again, and this time the rows must not change at all.
 */
#include <gtest/gtest.h>

#include <random>

#include "job_file_fixture.h"
#include "jobfile/job_file.h"
#include "model/job_line_types.h"
#include "support/scripted_presenter.h"

namespace zeljob {
namespace {

using testing::ScratchDir;
using testing::ScriptedPresenter;

// Joins zero to seven pieces, so the text may be empty. The pieces favour what XML escapes or
// normalises: markup characters, line ends, tabs, runs of blanks and multi-byte UTF-8. Neighbours
// can also combine, as "\r" followed by "\n" does.
std::string RandomText(std::mt19937& rng) {
  static const std::string pieces[] = {"a",
                                       "Z",
                                       "0",
                                       "9",
                                       " ",
                                       "  ",
                                       "\t",
                                       "\r",
                                       "\n",
                                       "\r\n",
                                       "<",
                                       ">",
                                       "&",
                                       "\"",
                                       "'",
                                       "&amp;",
                                       "]]>",
                                       "\xC3\xA9",
                                       "\xE2\x82\xAC",
                                       "\xF0\x9F\x98\x80",
                                       ",",
                                       "-x",
                                       "C:\\p q\\r"};
  std::string out;
  const int n = static_cast<int>(rng() % 8);
  for (int i = 0; i < n; ++i) out += pieces[rng() % std::size(pieces)];
  return out;
}

// One draw in ten gives null and one a default cell; the other eight give text, which may itself
// be empty.
Cell RandomCell(std::mt19937& rng) {
  switch (rng() % 10) {
    case 0:
      return Cell::Null();
    case 1:
      return Cell();
    default:
      return Cell(RandomText(rng));
  }
}

// What reading a written row gives back: the writer's and reader's documented rules.
JobLineTable::Row ExpectedAfterRoundTrip(const JobLineTable::Row& in) {
  JobLineTable::Row out;
  for (std::size_t c = 0; c < in.size(); ++c) {
    out[c] = in[c].IsNull() ? Cell::Null() : Cell(in[c].Text());
  }
  out[kColType] =
      Cell(in[kColType].IsNull() ? "???" : XMLProgramtype_to_Programtype(in[kColType].Text()));
  const Cell& own = in[kColOwnProgram];
  // Without a program text the whole column range comes back null, even where its other cells held
  // text.
  if (!own.IsText() || own.Text().empty()) {
    for (int c = kColOwnProgram; c <= kColIntErrFile; ++c) out[c] = Cell::Null();
  }
  if (out[kColActive].IsNull()) out[kColActive] = Cell("true");
  // A null here blanks the range up to kColRepeatOnSuccess to empty text, not null, whatever the
  // later cells held.
  if (out[kColSkipOnError].IsNull()) {
    for (int c = kColSkipOnError; c <= kColRepeatOnSuccess; ++c) out[c] = Cell("");
  }
  // A time limit, a pool, the attempts and srun options are written only when they hold a text.
  for (int c = kColTimeLimit; c <= kColSlurmArguments; ++c)
    if (!in[c].IsText() || in[c].Text().empty()) out[c] = Cell::Null();
  return out;
}

TEST(RoundTrip, RandomTablesComeBackCellForCell) {
  // The fixed seed makes every run draw the same tables, so a failing round and row can be
  // reproduced.
  std::mt19937 rng(20240314);
  ScratchDir dir;
  ScriptedPresenter presenter;
  const auto types = JobLineTypes();
  for (int round = 0; round < 40; ++round) {
    JobDocument doc;
    doc.JobDescription = RandomText(rng);
    doc.LogFile = RandomText(rng);
    doc.UserFile = RandomText(rng);
    doc.LogFileDir = RandomText(rng);
    if (rng() % 2) doc.MaxParallelLines = RandomText(rng);
    const int lines = static_cast<int>(rng() % 60);
    for (int i = 0; i < lines; ++i) {
      JobLineTable::Row row;
      for (Cell& c : row) c = RandomCell(rng);
      // About a quarter of the rows keep their random type cell, which exercises null and unknown
      // type names.
      if (rng() % 4 != 0) row[kColType] = Cell(std::string(types[rng() % types.size()].name));
      // The "own" prefix keeps the text from being empty, so these rows retain their own-program
      // columns.
      if (rng() % 2) row[kColOwnProgram] = Cell("own" + RandomText(rng));
      doc.Table.RowAt(doc.Table.AppendRow()) = row;
    }
    const std::string path = dir.File("job" + std::to_string(round) + ".xml");
    ASSERT_TRUE(Export(doc, path, false));
    JobDocument back;
    // The third argument alternates by round; the expectations hold for both values.
    ASSERT_TRUE(Import(back, path, round % 2 == 0));
    ASSERT_TRUE(presenter.shown.empty());
    EXPECT_EQ(back.JobDescription, doc.JobDescription);
    EXPECT_EQ(back.LogFile, doc.LogFile);
    EXPECT_EQ(back.UserFile, doc.UserFile);
    EXPECT_EQ(back.LogFileDir, doc.LogFileDir);
    EXPECT_EQ(back.MaxParallelLines, doc.MaxParallelLines);
    // Must stop the test on a mismatch, because the loop below indexes both tables up to this
    // count.
    ASSERT_EQ(back.Table.JobLineCount(), lines);
    for (int r = 0; r < lines; ++r) {
      ASSERT_EQ(back.Table.RowAt(r), ExpectedAfterRoundTrip(doc.Table.RowAt(r)))
          << "round " << round << " row " << r;
    }
    // A second trip changes nothing more.
    ASSERT_TRUE(Export(back, path, false));
    JobDocument again;
    ASSERT_TRUE(Import(again, path, false));
    for (int r = 0; r < lines; ++r) ASSERT_EQ(again.Table.RowAt(r), back.Table.RowAt(r));
  }
}

}  // namespace
}  // namespace zeljob
