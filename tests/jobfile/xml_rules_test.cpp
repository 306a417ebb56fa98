// Open against the rules of XML, one kind of document at a time: what is no well-formed XML is
// refused as such, whatever its root is called; a document type with declarations of its own is
// refused; the well-formed neighbours of each refused kind still load. libxml2 judges every case
// as well, so that the table cannot drift from what XML says.
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <string>
#include <vector>

#include "job_file_fixture.h"
#include "jobfile/job_file.h"
#include "support/scripted_presenter.h"

namespace zeljob {
namespace {

using testing::ScratchDir;
using testing::ScriptedPresenter;
using testing::WriteBytes;

constexpr char kRootName[] = "DUZUVAZO_Job_specification";
constexpr char kNotLoaded[] = "Job file does not exist";
constexpr char kNotAJob[] = "This is no Zel Job Extraction specification file";

// A job of one line whose options are `options` (as written in the file), with `before` ahead of
// the root and `inside` ahead of the line list.
std::string Job(const std::string& before, const std::string& inside = "",
                const std::string& options = "x") {
  return before + "<" + kRootName + " Description=\"D\">" + inside +
         "<BatchLines><BatchLine batch_line=\"1\" options=\"" + options + "\"/></BatchLines></" +
         kRootName + ">";
}

// The same document with another root (and document type) name, as a test collection has it.
std::string Renamed(std::string text) {
  const std::string from = kRootName;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
    text.replace(at, from.size(), "doc");
  return text;
}

bool Libxml2Takes(const std::string& text) {
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "job.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  const bool taken = doc != nullptr;
  xmlFreeDoc(doc);
  return taken;
}

struct Case {
  const char* name;
  std::string text;
  // A part of the reason Open gives; nullptr: the job loads, with `options` in its line.
  const char* refused;
  const char* options;
  // Whether libxml2 takes the text as well-formed: true for a refused case where the refusal is
  // this reader's own choice, not a rule of XML.
  bool libxml2_takes;
};

// Opens each case as it stands and with a foreign root: a refused case is refused both ways
// with the load failure (never as a wrong root, which would mean the reader took it as XML),
// a loading case loads with the job root and is a wrong root with the other.
void Check(const std::vector<Case>& cases) {
  ScratchDir dir;
  const std::string path = dir.File("job.xml");
  for (const Case& c : cases) {
    for (const bool renamed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (renamed ? ", root <doc>" : ""));
      const std::string text = renamed ? Renamed(c.text) : c.text;
      EXPECT_EQ(Libxml2Takes(text), c.libxml2_takes);
      WriteBytes(path, text);
      ScriptedPresenter presenter;
      JobDocument doc;
      std::string why;
      const bool loaded = Import(doc, path, true, &why);
      if (c.refused == nullptr && !renamed) {
        ASSERT_TRUE(loaded) << why;
        EXPECT_EQ(doc.Table.At(kColOptions, 0).Text(), c.options);
        continue;
      }
      EXPECT_FALSE(loaded);
      ASSERT_EQ(presenter.shown.size(), 1u);
      EXPECT_EQ(presenter.shown[0].title, "Open");
      if (c.refused == nullptr) {
        EXPECT_EQ(presenter.shown[0].prompt, kNotAJob) << why;
      } else {
        EXPECT_EQ(presenter.shown[0].prompt, kNotLoaded) << why;
        EXPECT_NE(why.find(c.refused), std::string::npos) << why;
      }
    }
  }
}

// Declarations of the document's own: whether XML takes them or not, the reader refuses them
// all, since the parser would read the job past them as if they were not there.
TEST(XmlRules, AnInternalSubsetIsRefusedWhateverItHolds) {
  const std::string doctype = std::string("<!DOCTYPE ") + kRootName + " ";
  const char* subset = "it declares a document type with an internal subset at byte";
  const std::vector<Case> cases = {
      {"undeclared keyword", Job(doctype + "[<!FOO bar>]>"), subset, nullptr, false},
      {"element without content", Job(doctype + "[<!ELEMENT BatchLine>]>"), subset, nullptr, false},
      {"attribute list without a default", Job(doctype + "[<!ATTLIST BatchLine a CDATA>]>"), subset,
       nullptr, false},
      {"entity without a value", Job(doctype + "[<!ENTITY e>]>"), subset, nullptr, false},
      {"text between declarations", Job(doctype + "[ junk ]>"), subset, nullptr, false},
      {"conditional section", Job(doctype + "[<![INCLUDE[<!ELEMENT a ANY>]]>]>"), subset, nullptr,
       false},
      {"parameter entity whose text is no declaration",
       Job(doctype + "[<!ENTITY % pe \"x\"> %pe;]>"), subset, nullptr, false},
      {"parameter entity inside a declaration",
       Job(doctype + "[<!ENTITY % pe \"CDATA\"><!ATTLIST BatchLine a %pe; #IMPLIED>]>"), subset,
       nullptr, false},
      {"undeclared parameter entity", Job(doctype + "[%undeclared;]>"), subset, nullptr, false},
      {"entity whose text is a markup declaration, in content",
       Job(doctype + "[<!ENTITY e \"<!ELEMENT a ANY>\">]>", "&e;"), subset, nullptr, false},
      // Well-formed, and still not loaded: read past, the default would not be applied nor the
      // entity's text put in place.
      {"entity used in a value", Job(doctype + "[<!ENTITY e \"y\">]>", "", "&e;"), subset, nullptr,
       true},
      {"attribute default", Job(doctype + "[<!ATTLIST BatchLine active CDATA \"false\">]>"), subset,
       nullptr, true},
      {"empty subset", Job(doctype + "[]>"), subset, nullptr, true},
      {"subset after an external identifier", Job(doctype + "SYSTEM \"job.dtd\" [ ]>"), subset,
       nullptr, true},
  };
  Check(cases);
}

TEST(XmlRules, ADocumentTypeWithoutSubsetLoadsWhenItIsOfTheXmlForm) {
  const std::string doctype = std::string("<!DOCTYPE ") + kRootName;
  const char* malformed = "it is no well-formed XML: a document type declaration that is not";
  const std::vector<Case> cases = {
      {"name only", Job(doctype + ">"), nullptr, "x", true},
      {"name and white space", Job(doctype + " \r\n>"), nullptr, "x", true},
      {"system identifier", Job(doctype + " SYSTEM \"job.dtd\">"), nullptr, "x", true},
      {"system identifier in single quotes", Job(doctype + " SYSTEM 'say \"job\".dtd'>"), nullptr,
       "x", true},
      {"public identifier",
       Job(doctype + "\nPUBLIC \"-//Zel//Job 1.0//EN (a'b) +,./:=?;!*#@$_%\"\n\"job.dtd\" >"),
       nullptr, "x", true},
      {"after the declaration, a comment and a processing instruction",
       Job("<?xml version=\"1.0\"?><!-- c --><?pi x?>" + doctype + "><!-- d -->"), nullptr, "x",
       true},
      {"no name", Job("<!DOCTYPE>"), malformed, nullptr, false},
      {"name starting with a digit", Job("<!DOCTYPE 1a>"), malformed, nullptr, false},
      {"name running into other characters", Job(doctype + "!>"), malformed, nullptr, false},
      {"name with a character XML does not allow there", Job("<!DOCTYPE a\xE2\x8D\xB4>"),
       "a character XML does not allow in a name", nullptr, false},
      {"SYSTEM without a literal", Job(doctype + " SYSTEM>"), malformed, nullptr, false},
      {"SYSTEM in small letters", Job(doctype + " system \"x\">"), malformed, nullptr, false},
      {"literal right after SYSTEM", Job(doctype + " SYSTEM\"x\">"), malformed, nullptr, false},
      {"PUBLIC with one literal", Job(doctype + " PUBLIC \"p\">"), malformed, nullptr, false},
      {"PUBLIC literals without space between", Job(doctype + " PUBLIC \"p\"\"x\">"), malformed,
       nullptr, false},
      {"public identifier with {", Job(doctype + " PUBLIC \"{\" \"x\">"), malformed, nullptr,
       false},
      {"public identifier with \" in single quotes", Job(doctype + " PUBLIC 'a\"b' \"x\">"),
       malformed, nullptr, false},
      {"a word after the identifier", Job(doctype + " SYSTEM \"x\" SYSTEM>"), malformed, nullptr,
       false},
      {"control character in the literal", Job(doctype + " SYSTEM \"\x01\">"),
       "a character XML does not allow", nullptr, false},
      {"two document types", Job(doctype + ">" + doctype + ">"), "a second document type", nullptr,
       false},
      {"document type after the root", Job("") + doctype + ">",
       "a document type declaration after the root element", nullptr, false},
      {"undeclared entity", Job(doctype + ">", "", "&e;"), "an undefined entity reference", nullptr,
       false},
      // libxml2 takes these two; XML wants white space after the keyword, and an entity of an
      // external subset, which the reader never reads, has no text the reader could give.
      {"no white space after DOCTYPE", Job("<!DOCTYPEa>"), malformed, nullptr, true},
      {"entity an external subset may declare", Job(doctype + " SYSTEM \"job.dtd\">", "", "&e;"),
       "an undefined entity reference", nullptr, true},
  };
  Check(cases);
}

TEST(XmlRules, CdataEndOutsideCdataIsRefused) {
  const char* refused = "it is no well-formed XML: \"]]>\" in text at byte";
  const std::vector<Case> cases = {
      {"]]> alone", Job("", "]]>"), refused, nullptr, false},
      {"]]> between letters", Job("", "abc]]>def"), refused, nullptr, false},
      {"]]]>", Job("", "abc]]]>def"), refused, nullptr, false},
      {"]]]]>", Job("", "]]]]>"), refused, nullptr, false},
      {"]]> after a section", Job("", "<![CDATA[a]]>]]>"), refused, nullptr, false},
      {"]]> after an entity", Job("", "&amp;]]>"), refused, nullptr, false},
      {"]]&gt;", Job("", "]]&gt;"), nullptr, "x", true},
      {"] ]>", Job("", "] ]> ]]"), nullptr, "x", true},
      {"section holding ]] and >", Job("", "<![CDATA[a]]b>c]]]>"), nullptr, "x", true},
      {"section ending in ]] and one opening with >", Job("", "<![CDATA[]]]]><![CDATA[>]]>"),
       nullptr, "x", true},
      {"]]> in a value", Job("", "", "a]]>b"), nullptr, "a]]>b", true},
      {"]]> in a comment and a processing instruction", Job("<!-- ]]> --><?pi ]]>?>"), nullptr, "x",
       true},
  };
  Check(cases);
}

TEST(XmlRules, Utf8ThatEncodesNoCharacterIsRefused) {
  const char* refused = "it is no well-formed XML: bytes that are no UTF-8 at byte";
  const std::vector<Case> cases = {
      {"surrogate D800 in text", Job("", "\xED\xA0\x80"), refused, nullptr, false},
      {"surrogate DFFF in text", Job("", "\xED\xBF\xBF"), refused, nullptr, false},
      {"surrogate pair in text", Job("", "\xED\xA0\xBD\xED\xB8\x80"), refused, nullptr, false},
      {"surrogate in a value", Job("", "", "a\xED\xB0\x80"), "UTF-8", nullptr, false},
      {"U+110000 in text", Job("", "\xF4\x90\x80\x80"), refused, nullptr, false},
      {"U+1FFFFF in text", Job("", "\xF7\xBF\xBF\xBF"), refused, nullptr, false},
      {"U+110000 in a comment", Job("<!-- \xF4\x90\x80\x80 -->"), refused, nullptr, false},
      {"overlong <", Job("", "\xC0\xBC"), refused, nullptr, false},
      {"4-byte character", Job("", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"), nullptr,
       "\xF0\x9F\x98\x80", true},
      {"U+FFFD", Job("", "\xEF\xBF\xBD", "\xEF\xBF\xBD"), nullptr, "\xEF\xBF\xBD", true},
      {"edges: U+7F, U+80, U+D7FF, U+E000, U+FFFD, U+10000, U+10FFFF",
       Job("", "",
           "\x7F\xC2\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"),
       nullptr, "\x7F\xC2\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       true},
      {"U+FFFE next to the edge", Job("", "", "\xEF\xBF\xBE"), "a character XML does not allow",
       nullptr, false},
  };
  Check(cases);
}

// UTF-16 as XML readers tell it: by its byte order mark, or without one by a declaration at its
// very start. A text that only the parser's guess takes as UTF-16 is refused.
TEST(XmlRules, Utf16WithoutAMarkMustBeginWithItsDeclaration) {
  const auto utf16 = [](const std::string& ascii, bool big_endian, bool mark) {
    std::string out = mark ? (big_endian ? "\xfe\xff" : "\xff\xfe") : "";
    for (const char c : ascii) {
      if (big_endian) out += '\0';
      out += c;
      if (!big_endian) out += '\0';
    }
    return out;
  };
  const std::string declared = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
  const char* no_mark = "UTF-16 text without a byte order mark must begin with its XML declaration";
  const std::vector<Case> cases = {
      {"LE, no mark, no declaration", utf16(Job(""), false, false), no_mark, nullptr, false},
      {"BE, no mark, no declaration", utf16(Job(""), true, false), no_mark, nullptr, false},
      {"LE, no mark, a blank before the root", utf16(" " + Job(""), false, false),
       "it is no well-formed XML", nullptr, false},
      {"LE, no mark, declared", utf16(Job(declared), false, false), nullptr, "x", true},
      {"BE, no mark, declared", utf16(Job(declared), true, false), nullptr, "x", true},
      {"LE with its mark", utf16(Job(""), false, true), nullptr, "x", true},
      {"BE with its mark", utf16(Job(""), true, true), nullptr, "x", true},
  };
  // Not through Check: its foreign root is put in as ASCII, which these texts are not.
  ScratchDir dir;
  const std::string path = dir.File("job.xml");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Libxml2Takes(c.text), c.libxml2_takes);
    WriteBytes(path, c.text);
    ScriptedPresenter presenter;
    JobDocument doc;
    std::string why;
    const bool loaded = Import(doc, path, true, &why);
    if (c.refused == nullptr) {
      ASSERT_TRUE(loaded) << why;
      EXPECT_EQ(doc.Table.At(kColOptions, 0).Text(), c.options);
    } else {
      EXPECT_FALSE(loaded);
      EXPECT_NE(why.find(c.refused), std::string::npos) << why;
    }
  }
}

}  // namespace
}  // namespace zeljob
