/*
 * Feeds Import damaged, oversized and malformed job files, along with odd but legal ones, and
 * checks that each is either refused with the document unchanged or loaded with the expected
 * content. A test writes its file into a scratch folder and passes the path to ExpectRefused or
 * ExpectLoaded, which create their own presenter and document. The refusals here all show the same
 * prompt, the one a missing file gets, so the prompt does not tell one cause from another. Tests
 * that care about the cause import the file again and read the reason through Import's fourth
 * argument.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "job_file_fixture.h"
#include "jobfile/job_file.h"
#include "support/scripted_presenter.h"

namespace zeljob {
namespace {

using testing::ScratchDir;
using testing::ScriptedPresenter;
using testing::Snapshot;
using testing::WriteBytes;

// Leaves the root element open, so content and kEnd must follow to make a whole job. Written alone
// it is a truncated file.
const std::string kRoot = "<DUZUVAZO_Job_specification Description=\"D\">";
const std::string kEnd = "</DUZUVAZO_Job_specification>";

// Each line takes 19 bytes, so even 32768 of them come to about 608 KiB. That is far below the 64
// MiB size limit, which leaves the line count as the only limit such a file can reach.
std::string Lines(std::size_t n) {
  std::string t = kRoot + "<BatchLines>";
  for (std::size_t i = 0; i < n; ++i) t += "<L batch_line=\"1\"/>";
  return t + "</BatchLines>" + kEnd;
}

// Imports the file into a document holding one line and expects the failure message with the
// document unchanged.
void ExpectRefused(const std::string& path, const char* prompt = "Job file does not exist") {
  // Import is not handed the presenter, so it has to exist before the call to catch the message.
  ScriptedPresenter presenter;
  JobDocument doc;
  // With an empty document, an import that cleared the table before failing would go unnoticed.
  testing::AppendRow(doc, testing::MakeRow({"10", "line"}));
  const std::string before = Snapshot(doc);
  EXPECT_FALSE(Import(doc, path, true));
  EXPECT_EQ(Snapshot(doc), before);
  // Exactly one message may appear. The check is an ASSERT because the next line indexes the first
  // entry, which must exist.
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(presenter.shown[0].prompt, prompt);
}

// Uses EXPECT throughout because gtest's ASSERT macros need a function that returns void. After a
// failed load the caller still gets the document, so its own checks run on whatever that holds.
JobDocument ExpectLoaded(const std::string& path) {
  ScriptedPresenter presenter;
  JobDocument doc;
  EXPECT_TRUE(Import(doc, path, true));
  EXPECT_TRUE(presenter.shown.empty());
  return doc;
}

TEST(Hostile, EveryTruncationOfAJobIsRefused) {
  ScratchDir dir;
  // Two lines and an escaped ampersand give the cuts varied places to fall: inside a tag, a value
  // or a reference, and between two complete elements.
  const std::string full = kRoot +
                           "<BatchLines><BatchLine batch_line=\"10\" options=\"a&amp;b\"/>"
                           "<BatchLine batch_line=\"20\"/></BatchLines>" +
                           kEnd;
  // Runs from the empty file up to one byte short of the whole, where only the last ">" is
  // missing. The trace adds the length to any failure, since the checks sit in a shared helper.
  for (std::size_t len = 0; len < full.size(); ++len) {
    SCOPED_TRACE(len);
    WriteBytes(dir.File("cut.xml"), full.substr(0, len));
    ExpectRefused(dir.File("cut.xml"));
  }
}

TEST(Hostile, RandomBinaryIsRefused) {
  ScratchDir dir;
  // The fixed seed yields the same 50 files on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    // Sizes run from 0 to 4095 bytes, so an empty file is a possible draw.
    std::string bytes(static_cast<std::size_t>(rng() % 4096), '\0');
    for (char& b : bytes) b = static_cast<char>(rng());
    WriteBytes(dir.File("bin.xml"), bytes);
    ExpectRefused(dir.File("bin.xml"));
  }
}

TEST(Hostile, NulBytesInsideAJob) {
  ScratchDir dir;
  // The length 17 is 12 bytes for the opening tag, one for the NUL and 4 for the element after it.
  // Without it the string would end at the NUL and the test would lose its subject. Adjust it
  // whenever the literal changes.
  WriteBytes(dir.File("nul.xml"), kRoot + std::string("<BatchLines>\0<x/>", 17) + kEnd);
  ExpectRefused(dir.File("nul.xml"));
}

TEST(Hostile, FoldersDevicesAndPipesAreRefusedWithoutBlocking) {
  ScratchDir dir;
  ExpectRefused(dir.path().string());
  // A read until end of file would never finish on this device.
  ExpectRefused("/dev/zero");
  // Has to be an ASSERT: if the pipe were not created, the path would be missing, and a missing
  // file gives the same prompt, so the check below would pass without testing a pipe.
  ASSERT_EQ(mkfifo(dir.File("fifo.xml").c_str(), 0600), 0);
  ExpectRefused(dir.File("fifo.xml"));  // no writer: a blocking open would hang here
}

TEST(Hostile, OversizedFileIsRefusedUnread) {
  ScratchDir dir;
  const std::string path = dir.File("big.xml");
  WriteBytes(path, kRoot);
  // One byte over 64 MiB. If this call failed, the file would hold just the open root and be
  // refused as truncated, hiding that the size was never tested.
  ASSERT_EQ(truncate(path.c_str(), (64 << 20) + 1), 0);  // sparse: nothing is really written
  ExpectRefused(path);
}

TEST(Hostile, LineCountIsLimitedTo32767) {
  ScratchDir dir;
  // Tests both sides of the limit: 32767 lines load and are all counted, one more refuses the
  // whole file instead of dropping the excess line.
  WriteBytes(dir.File("max.xml"), Lines(32767));
  EXPECT_EQ(ExpectLoaded(dir.File("max.xml")).Table.JobLineCount(), 32767);
  WriteBytes(dir.File("over.xml"), Lines(32768));
  ExpectRefused(dir.File("over.xml"));
}

TEST(Hostile, DeepNestingInsideALineLoadsWithoutRecursion) {
  ScratchDir dir;
  constexpr int kDepth = 1'000'000;
  std::string text = kRoot + "<BatchLines><BatchLine batch_line=\"1\">";
  // Seven bytes per level, three for the opening tag and four for the closing one, plus room for
  // the ending. This avoids repeated copying while some 7 MB are built.
  text.reserve(text.size() + kDepth * 7 + 100);
  for (int i = 0; i < kDepth; ++i) text += "<a>";
  for (int i = 0; i < kDepth; ++i) text += "</a>";
  text += "</BatchLine></BatchLines>" + kEnd;
  WriteBytes(dir.File("deep.xml"), text);
  EXPECT_EQ(ExpectLoaded(dir.File("deep.xml")).Table.JobLineCount(), 1);
  // The same depth left open is a truncated file.
  WriteBytes(dir.File("open.xml"), text.substr(0, text.size() / 2));
  // Half of the text is about 3.5 million bytes. The opening tags take 3 million of them, so the
  // cut falls among the closing tags with roughly 875,000 elements still open.
  ExpectRefused(dir.File("open.xml"));
}

TEST(Hostile, DeepDoctypeNestingIsRefused) {
  ScratchDir dir;
  std::string text = "<!DOCTYPE a [";
  // Opens half a million sections and closes none. A scan that called itself for each level could
  // exhaust the stack here instead of returning a refusal.
  for (int i = 0; i < 500'000; ++i) text += "<![ ";
  WriteBytes(dir.File("dtd.xml"), text + "]>" + kRoot + kEnd);
  ExpectRefused(dir.File("dtd.xml"));
}

TEST(Hostile, HugeAttributeIsReadWhole) {
  ScratchDir dir;
  // 20 MiB in a single value, well under the file size limit. Comparing the length afterwards
  // shows that the value was not cut on its way into the cell.
  const std::string value(20 << 20, 'x');
  WriteBytes(dir.File("wide.xml"),
             kRoot + "<BatchLines><BatchLine options=\"" + value + "\"/></BatchLines>" + kEnd);
  JobDocument doc = ExpectLoaded(dir.File("wide.xml"));
  EXPECT_EQ(doc.Table.At(kColOptions, 0).Text().size(), value.size());
}

TEST(Hostile, MillionsOfTinyNodesHitTheParserBudget) {
  ScratchDir dir;
  // About 16 million empty elements in a file just under the size cap: the parser would need
  // about a gigabyte for them and stops at its budget instead.
  std::string text = kRoot + "<BatchLines>";
  // The 64 spare bytes leave room for the 29 bytes of kEnd. The finished file therefore stays
  // below 64 MiB and is not turned away for its size.
  const std::size_t target = (64u << 20) - 64;
  text.reserve(target + 64);
  while (text.size() + 4 < target) text += "<a/>";
  WriteBytes(dir.File("many.xml"), text + kEnd);
  ExpectRefused(dir.File("many.xml"));
#if !defined(__SANITIZE_ADDRESS__)
  // ru_maxrss is the peak of the whole process since it started, so tests that ran earlier in the
  // same process count towards the 700 MiB as well. Address sanitizer builds skip the check
  // because the sanitizer's own memory would inflate the figure.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss, 700L * 1024) << "peak resident set in KiB";
#endif
}

// The declarations are refused unread: nothing is expanded and no outside file is opened.
TEST(Hostile, EntityDeclarationsAreRefusedUnexpanded) {
  ScratchDir dir;
  std::string laughs = "<!DOCTYPE DUZUVAZO_Job_specification [<!ENTITY lol \"lol\">";
  // Each entity refers ten times to the one before it, and the first to "lol". Fully expanded,
  // lol9 would be ten to the ninth copies of three bytes, about 3 GB.
  for (int i = 1; i <= 9; ++i) {
    laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k)
      laughs += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
    laughs += "\">";
  }
  laughs += "<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>";
  WriteBytes(dir.File("ent.xml"), laughs +
                                      "<DUZUVAZO_Job_specification Description=\"&lol9;\" "
                                      "LogFile=\"&xxe;\"><BatchLines/>" +
                                      kEnd);
  ExpectRefused(dir.File("ent.xml"));
  ScriptedPresenter presenter;
  JobDocument doc;
  std::string why;
  // Imports again because ExpectRefused does not return the reason. Byte 37 counts from zero and
  // is the "[": ten bytes up to the name, 26 for the name and one space come before it.
  EXPECT_FALSE(Import(doc, dir.File("ent.xml"), true, &why));
  EXPECT_EQ(why,
            "it declares a document type with an internal subset at byte 37, which a job "
            "file never has");
}

// Breaches of well-formedness that the parser itself lets pass. `refused` is a part of the reason
// Import gives; a file that loads has `options` in its line's cell.
TEST(Hostile, WellFormednessRulesTheParserLetsPass) {
  // The line already carries batch_line="1", so passing another batch_line is what produces a
  // duplicate attribute.
  const auto job = [](const std::string& line_attributes) {
    return kRoot + "<BatchLines><BatchLine batch_line=\"1\" " + line_attributes +
           "/></BatchLines>" + kEnd;
  };
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  // The quoted value contains "]>" and the comment "] >", neither of which ends the subset. A
  // plain search for the first "]>" would stop inside the value.
  const std::string doctype =
      "<!DOCTYPE DUZUVAZO_Job_specification [<!ENTITY foo \"x ]> y\"><!-- ] > -->]>";
  // UTF-16 LE with its byte order mark; "~" stands for the unit `odd`.
  const auto utf16 = [](const std::string& ascii, const std::string& odd = "") {
    // Valid for ASCII input only, as each character becomes its own byte followed by a zero byte.
    // The braces matter: they make a string of those two characters, while parentheses would read
    // the first as a repeat count.
    std::string out = "\xFF\xFE";
    for (const char c : ascii) out += c == '~' ? odd : std::string{c, '\0'};
    return out;
  };
  std::string many;  // more attributes than a job line has, all different
  for (int i = 0; i < 40; ++i) many += "x" + std::to_string(i) + "=\"\" ";
  struct Case {
    const char* name;
    std::string text;
    const char* refused;  // nullptr: the file loads
    // Expected cell text in UTF-8, whatever the encoding of the file. It stays nullptr in refused
    // cases, where nothing reads it.
    const char* options;
  };
  // Several cases come in pairs that mark a boundary. A windows-1252 declaration loads while all
  // bytes are ASCII but is refused with bytes beyond, whereas UTF-7 is refused even for plain
  // ASCII. Version 1.1 passes and 2.0 does not. The lone surrogate needs an explicit length of 2
  // because its first byte is zero.
  const Case cases[] = {
      {"attribute twice", job("batch_line=\"2\""), "attribute \"batch_line\" twice on one element",
       nullptr},
      {"attribute twice among many", job(many + "batch_line=\"2\""),
       "attribute \"batch_line\" twice on one element", nullptr},
      {"bare & in a value", job("options=\"a & b\""), "a bare & at byte", nullptr},
      {"bare & in single quotes", job("options='a & b'"), "a bare & at byte", nullptr},
      {"bare & in text", kRoot + "<BatchLines>a & b</BatchLines>" + kEnd, "a bare & at byte",
       nullptr},
      {"undefined entity", job("options=\"a &nbsp; b\""), "an undefined entity reference", nullptr},
      {"&foo; without a document type", job("options=\"&foo;\""), "an undefined entity reference",
       nullptr},
      {"< in a value", job("options=\"a<b\""), "\"<\" in an attribute value", nullptr},
      {"control character in a value", job("options=\"a\x01\""), "a character XML does not allow",
       nullptr},
      {"control character in a comment", "<!-- \x1F -->" + job("options=\"x\""),
       "a character XML does not allow", nullptr},
      {"U+FFFF in a value", job("options=\"a\xEF\xBF\xBF\""), "a character XML does not allow",
       nullptr},
      {"reference to NUL", job("options=\"&#0;\""), "a reference to a character XML does not allow",
       nullptr},
      {"reference to a surrogate", job("options=\"&#xD800;\""),
       "a reference to a character XML does not allow", nullptr},
      {"declaration after a comment", "<!-- c -->" + declaration + job("options=\"x\""),
       "an XML declaration not at the start", nullptr},
      {"&foo; declared in the document type", doctype + job("options=\"&foo;\""),
       "it declares a document type with an internal subset", nullptr},
      {"many different attributes", job(many + "options=\"x\""), nullptr, "x"},
      {"& and < in a comment", "<!-- a & b < c -->" + job("options=\"x\""), nullptr, "x"},
      {"references", job("options=\"&amp; &lt; &#65; &#x41;\""), nullptr, "& < A A"},
      {"single-quoted values", job("options='say \"hi\" &amp; go'"), nullptr, "say \"hi\" & go"},
      {"declaration of version 2.0", "<?xml version=\"2.0\"?>" + job("options=\"x\""),
       "an XML declaration that is not of the XML 1.0 form", nullptr},
      {"declaration without a version", "<?xml encoding=\"UTF-8\"?>" + job("options=\"x\""),
       "an XML declaration that is not of the XML 1.0 form", nullptr},
      {"declaration standalone before encoding",
       "<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?>" + job("options=\"x\""),
       "an XML declaration that is not of the XML 1.0 form", nullptr},
      {"-- in a comment", "<!-- a -- b -->" + job("options=\"x\""), "\"--\" in a comment", nullptr},
      {"comment ending in --->", "<!-- a --->" + job("options=\"x\""), "\"--\" in a comment",
       nullptr},
      {"processing instruction name running on", "<?pi'x?>" + job("options=\"x\""),
       "a processing instruction whose name runs into other characters", nullptr},
      {"U+2374 in an attribute name", job("op\xE2\x8D\xB4t=\"1\""),
       "a character XML does not allow in a name", nullptr},
      {"element name starting with a combining mark",
       kRoot + "<BatchLines><\xCC\x80L batch_line=\"1\"/></BatchLines>" + kEnd,
       "a character XML does not allow in a name", nullptr},
      {"text after the root", job("options=\"x\"") + ".", "text outside the root element", nullptr},
      {"> after the root", job("options=\"x\"") + ">", "text outside the root element", nullptr},
      {"> after an empty root", "<DUZUVAZO_Job_specification/>>", "text outside the root element",
       nullptr},
      {"white space and a comment after the root", job("options=\"x\"") + " <!-- c -->\r\n",
       nullptr, "x"},
      {"bytes that are no UTF-8 in a comment", "<!-- \xFF -->" + job("options=\"x\""),
       "bytes that are no UTF-8 at byte 5", nullptr},
      {"U+FFFF in a UTF-16 value", utf16(job("options=\"a~\""), "\xFF\xFF"),
       "a character XML does not allow", nullptr},
      {"undefined entity in UTF-16", utf16(job("options=\"&nbsp;\"")),
       "an undefined entity reference", nullptr},
      {"lone surrogate in UTF-16", utf16(job("options=\"a~\""), std::string("\x00\xD8", 2)),
       "bytes that are no UTF-16", nullptr},
      {"UTF-16 job", utf16(job("options=\"a\"")), nullptr, "a"},
      {"declared Latin-1 job",
       "<?xml version='1.1' encoding='ISO-8859-1' standalone='no'?>" + job("options=\"caf\xE9\""),
       nullptr, "caf\xC3\xA9"},
      {"letters beyond ASCII in names", job("options=\"x\" caf\xC3\xA9=\"1\""), nullptr, "x"},
      {"declared UTF-7", "<?xml version=\"1.0\" encoding=\"UTF-7\"?>" + job("options=\"a+-b\""),
       "it declares the encoding \"UTF-7\", which is not read here", nullptr},
      {"declared windows-1252",
       "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + job("options=\"\xC3\xA9\""),
       "it declares the encoding \"windows-1252\"", nullptr},
      {"declared US-ASCII with a byte beyond",
       "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>" + job("options=\"\xC3\xA9\""),
       "it declares the encoding \"US-ASCII\"", nullptr},
      {"declared windows-1252, ASCII only",
       "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + job("options=\"x\""), nullptr, "x"},
      {"declared ISO-8859-15, ASCII only",
       "<?xml version=\"1.0\" encoding=\"iso-8859-15\"?>" + job("options=\"x\""), nullptr, "x"},
      {"declared code page that is none, ASCII only",
       "<?xml version=\"1.0\" encoding=\"windows-1259\"?>" + job("options=\"x\""),
       "it declares the encoding \"windows-1259\"", nullptr},
      {"declared UTF-7, ASCII only",
       "<?xml version=\"1.0\" encoding=\"UTF-7\"?>" + job("options=\"x\""),
       "it declares the encoding \"UTF-7\"", nullptr},
      {"declared US-ASCII", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>" + job("options=\"x\""),
       nullptr, "x"},
      {"declared utf-8 in small letters",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + job("options=\"\xC3\xA9\""), nullptr,
       "\xC3\xA9"},
      {"declaration at the start", declaration + job("options=\"x\""), nullptr, "x"},
      {"declaration after a byte order mark", "\xEF\xBB\xBF" + declaration + job("options=\"x\""),
       nullptr, "x"},
  };
  ScratchDir dir;
  const std::string path = dir.File("job.xml");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(path, c.text);
    // ExpectRefused covers the message and the unchanged document. The second import only fetches
    // the reason, which is searched for a fragment so that byte positions need not be spelled out
    // in every case.
    if (c.refused != nullptr) {
      ExpectRefused(path);
      ScriptedPresenter presenter;
      JobDocument doc;
      std::string why;
      Import(doc, path, true, &why);
      EXPECT_NE(why.find(c.refused), std::string::npos) << why;
    } else {
      EXPECT_EQ(ExpectLoaded(path).Table.At(kColOptions, 0).Text(), c.options);
    }
  }
}

}  // namespace
}  // namespace zeljob
