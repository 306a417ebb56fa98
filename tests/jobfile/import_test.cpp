/*
 * Checks what Import makes of a job file: which attribute lands in which field or cell, what
 * stands in for missing ones, and what the user sees on failure. HandWrittenFiles runs a table of
 * file texts, each with its own check on the loaded document. The next test imports twice into one
 * document to show what remains of the earlier table. The last runs each bad file both with and
 * without the command line flag and expects one message and an unchanged document.
 */
#include <gtest/gtest.h>

#include <functional>

#include "job_file_fixture.h"
#include "jobfile/job_file.h"
#include "support/scripted_presenter.h"

namespace zeljob {
namespace {

using testing::ScratchDir;
using testing::ScriptedPresenter;
using testing::Snapshot;
using testing::WriteBytes;

// The filled attributes all have different values, so two swapped columns would show in the
// comparison. The empty wait is deliberate: it must arrive as empty text and not as null.
const char* kLine10 =
    "batch_line=\"10\" batch_line_description=\"Load\" batch_line_type=\"Stage Loader\" "
    "options=\"-full\" wait=\"\" stop_on_error=\"true\" active=\"false\" skip_on_error=\"1\" "
    "skip_on_success=\"2\" repeat_on_error=\"3\" repeat_on_success=\"4\"";

// Flattens a row into one string with "|" after each cell, the last included. Null and nothing get
// their own marks, so they cannot be confused with empty text, which shows as two bars in a row.
std::string Cells(const JobDocument& doc, std::int32_t row) {
  std::string out;
  for (const Cell& c : doc.Table.RowAt(row)) {
    out += c.IsNull() ? "<null>" : c.IsNothing() ? "<nothing>" : c.Text();
    out += '|';
  }
  return out;
}

// Handles ASCII only, since the other byte of each unit is fixed at zero. "A" becomes 41 00 in
// little endian and 00 41 in big endian, after the matching byte order mark.
std::string Utf16(const std::string& ascii, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) {
    if (big_endian) out += '\0';
    out += c;
    if (!big_endian) out += '\0';
  }
  return out;
}

struct FileCase {
  const char* name;
  std::string text;
  // Called only after the import has succeeded.
  std::function<void(const JobDocument&)> check;
};

TEST(Import, HandWrittenFiles) {
  const std::string root =
      "<DUZUVAZO_Job_specification Description=\"D\" LogFile=\"L\" "
      "UserFile=\"U\" TempLogDir=\"T\" Exportdate=\"x\">";
  const std::string end = "</DUZUVAZO_Job_specification>";
  const FileCase cases[] = {
      {"writer form", root + "<BatchLines><BatchLine " + kLine10 + "/></BatchLines>" + end,
       [](const JobDocument& d) {
         // TempLogDir is the one whose field has a clearly different name, LogFileDir. The row
         // below has 21 cells, and those without an attribute in the file are null.
         EXPECT_EQ(d.JobDescription, "D");
         EXPECT_EQ(d.LogFile, "L");
         EXPECT_EQ(d.UserFile, "U");
         EXPECT_EQ(d.LogFileDir, "T");
         EXPECT_EQ(Cells(d, 0),
                   "10|Load|Stage Loader|-full||true|false|<null>|<null>|<null>|1|2|3|4|<null>|"
                   "<null>|<null>|<null>|<null>|<null>|<null>|");
       }},
      {"indented with declaration, comments and PIs",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- saved by hand -->\n<?pi x?>\n" + root +
           "\n  <!-- lines -->\n  <BatchLines>\n    <BatchLine " + kLine10 +
           "/>\n    <!-- between -->\n    <?pi y?>\n    <BatchLine batch_line=\"20\"/>\n"
           "  </BatchLines>\n" +
           end + "\n",
       [](const JobDocument& d) {
         // Comments and processing instructions between the lines must not count as lines. The
         // ASSERT leaves only this lambda, which is enough to keep row 1 from being read when it
         // does not exist.
         ASSERT_EQ(d.Table.JobLineCount(), 2);
         EXPECT_EQ(d.Table.At(kColNumber, 1).Text(), "20");
       }},
      {"namespace prefix and other element names",
       "<j:DUZUVAZO_Job_specification xmlns:j=\"urn:x\" Description=\"D\"><j:Lines>"
       "<j:Line batch_line=\"5\"/><Other batch_line=\"6\"/></j:Lines><Ignored/>"
       "</j:DUZUVAZO_Job_specification>",
       [](const JobDocument& d) {
         // Lines are taken by position and not by name: both children of the root's first element
         // count, whatever they are called, and the sibling after that element adds none.
         ASSERT_EQ(d.Table.JobLineCount(), 2);
         EXPECT_EQ(d.Table.At(kColNumber, 1).Text(), "6");
       }},
      {"missing attributes",
       "<DUZUVAZO_Job_specification><BatchLines><BatchLine repeat_on_success=\"9\"/>"
       "</BatchLines></DUZUVAZO_Job_specification>",
       [](const JobDocument& d) {
         // Missing attributes of the root give empty strings, while most missing ones of a line
         // give null cells. The repeat_on_success="9" in this file is lost, because without
         // skip_on_error its cell is emptied with the other three.
         EXPECT_EQ(d.JobDescription, "");
         EXPECT_EQ(d.LogFileDir, "");
         // No type gives "???", no active gives "true", no skip_on_error empties all four;
         // no time limit stays null.
         EXPECT_EQ(Cells(d, 0),
                   "<null>|<null>|???|<null>|<null>|<null>|true|<null>|<null>|"
                   "<null>|||||<null>|<null>|<null>|<null>|<null>|<null>|<null>|");
       }},
      {"time limit and cap",
       "<DUZUVAZO_Job_specification MaxParallelLines=\"4\"><BatchLines>"
       "<BatchLine batch_line=\"1\" time_limit=\"90\"/></BatchLines>"
       "</DUZUVAZO_Job_specification>",
       [](const JobDocument& d) {
         EXPECT_EQ(d.MaxParallelLines, "4");
         EXPECT_EQ(d.Table.At(kColTimeLimit, 0).Text(), "90");
       }},
      {"unknown and wrongly cased type",
       root +
           "<BatchLines><BatchLine batch_line_type=\"stage loader\"/>"
           "<BatchLine batch_line_type=\"\"/></BatchLines>" +
           end,
       [](const JobDocument& d) {
         // Type names match by exact case: "Stage Loader" is kept in the first case, but the
         // lower-case spelling counts as unknown, and so does an empty type.
         EXPECT_EQ(d.Table.At(kColType, 0).Text(), "???");
         EXPECT_EQ(d.Table.At(kColType, 1).Text(), "???");
       }},
      {"lines out of order stay in file order",
       root +
           "<BatchLines><BatchLine batch_line=\"30\"/><BatchLine batch_line=\"10\"/>"
           "<BatchLine batch_line=\"20\"/></BatchLines>" +
           end,
       [](const JobDocument& d) {
         // Sorting by number would put 10 first and 30 last.
         EXPECT_EQ(d.Table.At(kColNumber, 0).Text(), "30");
         EXPECT_EQ(d.Table.At(kColNumber, 2).Text(), "20");
       }},
      {"character references and literal line breaks",
       root +
           "<BatchLines><BatchLine options=\"a&#13;&#10;b&#9;c\" wait=\"x\ny\tz\"/>"
           "</BatchLines>" +
           end,
       [](const JobDocument& d) {
         // Line breaks and tabs written as character references reach the cell unchanged, because
         // XML turns only literal ones into spaces. Text with real line breaks therefore survives
         // only in the escaped form.
         EXPECT_EQ(d.Table.At(kColOptions, 0).Text(), "a\r\nb\tc");
         EXPECT_EQ(d.Table.At(kColWait, 0).Text(), "x y z");  // normalised as XML says
       }},
      {"empty line list", root + "<BatchLines/>" + end,
       [](const JobDocument& d) {
         // A job without lines is valid and still delivers the attributes of its root.
         EXPECT_EQ(d.Table.JobLineCount(), 0);
         EXPECT_EQ(d.JobDescription, "D");
       }},
      {"root without child element", root + "text only" + end,
       [](const JobDocument& d) { EXPECT_EQ(d.Table.JobLineCount(), 0); }},
      {"UTF-16 LE with BOM",
       Utf16(root + "<BatchLines><BatchLine batch_line=\"7\"/></BatchLines>" + end, false),
       [](const JobDocument& d) {
         EXPECT_EQ(d.JobDescription, "D");
         EXPECT_EQ(d.Table.At(kColNumber, 0).Text(), "7");
       }},
      {"UTF-16 BE with BOM",
       Utf16(root + "<BatchLines><BatchLine batch_line=\"8\"/></BatchLines>" + end, true),
       [](const JobDocument& d) { EXPECT_EQ(d.Table.At(kColNumber, 0).Text(), "8"); }},
      {"UTF-8 BOM", "\xEF\xBB\xBF" + root + "<BatchLines/>" + end,
       [](const JobDocument& d) { EXPECT_EQ(d.LogFile, "L"); }},
      {"Latin-1 declared",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><DUZUVAZO_Job_specification "
       "Description=\"caf\xE9\"><BatchLines/></DUZUVAZO_Job_specification>",
       [](const JobDocument& d) { EXPECT_EQ(d.JobDescription, "caf\xC3\xA9"); }},
  };
  // Folder, presenter and document are new for each case, so nothing carries over from the one
  // before.
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteBytes(dir.File("job.xml"), c.text);
    ScriptedPresenter presenter;
    JobDocument doc;
    // A file that fails to load ends the whole test here, as the check would otherwise run on a
    // document that was never filled.
    ASSERT_TRUE(Import(doc, dir.File("job.xml"), false));
    EXPECT_TRUE(presenter.shown.empty());
    EXPECT_TRUE(doc.JobSaved);
    c.check(doc);
  }
}

TEST(Import, TableGrowsToTheLinesAndKeepsRowsBeyondTheCount) {
  // Numbers the lines from 0, so the text of a number cell equals its row index.
  auto file = [](int lines) {
    std::string t = "<DUZUVAZO_Job_specification><BatchLines>";
    for (int i = 0; i < lines; ++i) t += "<BatchLine batch_line=\"" + std::to_string(i) + "\"/>";
    return t + "</BatchLines></DUZUVAZO_Job_specification>";
  };
  ScratchDir dir;
  ScriptedPresenter presenter;
  JobDocument doc;
  WriteBytes(dir.File("ten.xml"), file(10));
  WriteBytes(dir.File("three.xml"), file(3));
  ASSERT_TRUE(Import(doc, dir.File("ten.xml"), false));
  EXPECT_EQ(doc.Table.TableRowCapacity(), 10);
  EXPECT_EQ(doc.Table.JobLineCount(), 10);
  ASSERT_TRUE(Import(doc, dir.File("three.xml"), false));
  // The smaller import lowers the count but not the capacity, so rows 3 to 9 still hold lines of
  // the first file. Code that walks the table has to stop at JobLineCount, or it picks up these
  // leftovers.
  EXPECT_EQ(doc.Table.TableRowCapacity(), 10);
  EXPECT_EQ(doc.Table.JobLineCount(), 3);
  EXPECT_EQ(doc.Table.At(kColNumber, 9).Text(), "9");  // former content, no longer in use
  EXPECT_EQ(doc.CurrentJobFile, "");                   // callers set it
}

// Two prompts divide the failures. Files that are missing or cannot be parsed are reported as not
// existing, and well-formed ones with another root as no specification file. The root must match
// in case and be the outermost element. The stray byte E9 fails here for lack of a declaration,
// while the Latin-1 case above loads it.
TEST(Import, FailuresShowTheirMessageWithTheIconRuleAndChangeNothing) {
  struct Case {
    const char* name;
    std::string text;  // written as job.xml; "<none>" for no file
    const char* prompt;
  } cases[] = {
      {"missing file", "<none>", "Job file does not exist"},
      {"not XML", "this is not xml", "Job file does not exist"},
      {"empty file", "", "Job file does not exist"},
      {"truncated", "<DUZUVAZO_Job_specification><BatchLines><BatchLine ",
       "Job file does not exist"},
      {"wrong root", "<Other><BatchLines/></Other>",
       "This is no Zel Job Extraction specification file"},
      {"root differs in case", "<duzuvazo_job_specification/>",
       "This is no Zel Job Extraction specification file"},
      {"root inside another element", "<x><DUZUVAZO_Job_specification/></x>",
       "This is no Zel Job Extraction specification file"},
      {"invalid UTF-8", "<DUZUVAZO_Job_specification Description=\"caf\xE9\"/>",
       "Job file does not exist"},
      // Not well-formed although a lenient parser would take the first element.
      {"text before the root",
       "saved:<DUZUVAZO_Job_specification><BatchLines/>"
       "</DUZUVAZO_Job_specification>",
       "Job file does not exist"},
      {"text after the root",
       "<DUZUVAZO_Job_specification><BatchLines/>"
       "</DUZUVAZO_Job_specification>\n-- end of job --\n",
       "Job file does not exist"},
      {"two roots",
       "<DUZUVAZO_Job_specification><BatchLines/></DUZUVAZO_Job_specification>"
       "<DUZUVAZO_Job_specification><BatchLines/></DUZUVAZO_Job_specification>",
       "Job file does not exist"},
      {"CDATA beside the root", "<DUZUVAZO_Job_specification/><![CDATA[x]]>",
       "Job file does not exist"},
  };
  for (const Case& c : cases) {
    for (bool fromcommandline : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (fromcommandline ? " (command line)" : ""));
      ScratchDir dir;
      // The folder is new on each pass, so skipping the write really leaves the path without a
      // file.
      if (c.text != "<none>") WriteBytes(dir.File("job.xml"), c.text);
      ScriptedPresenter presenter;
      JobDocument doc;
      // Filled before the snapshot, so that a failed import has a description and a line it could
      // wrongly overwrite.
      doc.JobDescription = "kept";
      testing::AppendRow(doc, testing::MakeRow({"10", "line"}));
      doc.JobSaved = false;
      const std::string before = Snapshot(doc);
      EXPECT_FALSE(Import(doc, dir.File("job.xml"), fromcommandline));
      EXPECT_EQ(Snapshot(doc), before);
      ASSERT_EQ(presenter.shown.size(), 1u);
      EXPECT_EQ(presenter.shown[0].prompt, c.prompt);
      EXPECT_EQ(presenter.shown[0].title, "Open");
      EXPECT_EQ(presenter.shown[0].buttons, MsgButtons::Ok);
      // The flag changes only the icon: Critical from the command line, Exclamation otherwise.
      // Prompt, title and button are the same both ways.
      EXPECT_EQ(presenter.shown[0].icon,
                fromcommandline ? MsgIcon::Critical : MsgIcon::Exclamation);
    }
  }
}

}  // namespace
}  // namespace zeljob
