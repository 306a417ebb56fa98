// The SVG of a job's picture, read back by libxml2: well-formed whatever the job's texts hold,
// one group per line with its state, one path per arrow.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graph/job_graph.h"
#include "graph/job_graph_layout.h"
#include "graph/job_graph_style.h"
#include "graph/job_graph_svg.h"
#include "model/typed_job.h"
#include "support/engine_test_support.h"

namespace zeljob {
namespace {

using test::LineOf;
using test::LineSpec;
using test::With;

// Filled by one Walk over the parsed document. text_right starts at 0 and only grows, so a picture
// without texts leaves it at 0.
struct Parsed {
  std::vector<std::string> line_classes;  // the class of every line group, in document order
  std::vector<std::string> titles;
  int paths = 0;
  double width = 0;       // the picture's
  double text_right = 0;  // where the texts end at most, 8 px a character (12 px sans-serif)
};

// xmlGetProp hands out a copy that the caller must free, so the text goes into a std::string
// first. A missing attribute reads as "", the same as an empty one; Walk relies on this to tell
// arrows from other paths.
std::string Attribute(xmlNode* node, const char* name) {
  xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string s = v != nullptr ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}

// Goes along the siblings in a loop and down the children by recursion, which gives document
// order. Text and comment nodes are passed over.
void Walk(xmlNode* node, Parsed& p) {
  for (xmlNode* n = node; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    const std::string name = reinterpret_cast<const char*>(n->name);
    // A starts-with test: the blank after "line" keeps out a class such as "lines" and asks for at
    // least one state behind it.
    if (name == "g" && Attribute(n, "class").rfind("line ", 0) == 0) {
      p.line_classes.push_back(Attribute(n, "class"));
      for (xmlNode* c = n->children; c != nullptr; c = c->next)
        if (c->type == XML_ELEMENT_NODE &&
            std::string(reinterpret_cast<const char*>(c->name)) == "title") {
          xmlChar* t = xmlNodeGetContent(c);
          p.titles.emplace_back(reinterpret_cast<const char*>(t));
          xmlFree(t);
        }
    }
    // Only paths with an arrowhead count, so other shapes drawn as paths do not disturb the number
    // of arrows.
    if (name == "path" && !Attribute(n, "marker-end").empty()) ++p.paths;
    if (name == "text") {
      xmlChar* t = xmlNodeGetContent(n);
      const std::string text = reinterpret_cast<const char*>(t);
      xmlFree(t);
      // Counts bytes, so a character of several bytes weighs more than once and the bound errs to
      // the wide side. "abc" at x = 10 ends at 10 + 8 * 3 = 34. A text without x makes std::stod
      // throw and fails the test.
      p.text_right = std::max(p.text_right, std::stod(Attribute(n, "x")) + 8.0 * text.size());
    }
    Walk(n->children, p);
  }
}

// Parses strictly (no recovery, no network); a document that is not well-formed fails the test.
Parsed Parse(const std::string& svg) {
  Parsed p;
  xmlDoc* doc = xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "graph.svg", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  EXPECT_NE(doc, nullptr) << "not well-formed";
  // EXPECT does not stop, and ASSERT cannot be used in a function that returns a value, so the
  // empty result is returned before the root is touched.
  if (doc == nullptr) return p;
  xmlNode* root = xmlDocGetRootElement(doc);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(root->name)), "svg");
  p.width = std::stod(Attribute(root, "width"));
  Walk(root, p);
  xmlFreeDoc(doc);
  return p;
}

TEST(JobGraphSvg, HostileTextsStayWellFormed) {
  const std::vector<LineSpec> job{
      With(LineOf("10"), &LineSpec::description, "a < b & \"c\" > 'd' ]]> <!-- x"),
      With(With(With(With(LineOf("20"), &LineSpec::description,
                          std::string("bad \xff\xfe bytes \xc3 and \x01\x1b controls")),
                     &LineSpec::type, "Stage Loader"),
                &LineSpec::wait, "10"),
           &LineSpec::active, "false"),
      With(With(With(LineOf("30"), &LineSpec::description,
                     "Gr\xc3\xbc\xc3\x9f\x65 \xe2\x9c\x93 \xf0\x9f\x9a\x80"),
                &LineSpec::wait, "30"),
           &LineSpec::repeat_on_error, "10"),
  };
  const JobLineTable table = test::MakeTable(job);
  const JobGraph g = BuildJobGraph(BuildJobSpec(table, table.JobLineCount()));
  for (GraphLayoutEngine engine : {GraphLayoutEngine::kGraphviz, GraphLayoutEngine::kLayered}) {
    const Parsed p = Parse(JobGraphSvg(g, LayOutJobGraph(g, engine)));
    EXPECT_EQ(p.line_classes,
              (std::vector<std::string>{"line active", "line inactive", "line active cycle"}));
    ASSERT_EQ(p.titles.size(), 3u);
    // The parser has undone the escaping, so the title must hold the text exactly as it was typed.
    EXPECT_NE(p.titles[0].find("a < b & \"c\" > 'd' ]]> <!-- x"), std::string::npos);
    // Each of the bytes ff, fe and the lone c3 becomes one U+FFFD. The two control characters
    // vanish without a substitute, which leaves two blanks between "and" and "controls".
    EXPECT_NE(p.titles[1].find("bad \xef\xbf\xbd\xef\xbf\xbd bytes \xef\xbf\xbd and  controls"),
              std::string::npos)
        << p.titles[1];
    // The letter e is written as \x65 because a plain e would be read as one more digit of the
    // escape before it.
    EXPECT_NE(p.titles[2].find("Gr\xc3\xbc\xc3\x9f\x65 \xe2\x9c\x93 \xf0\x9f\x9a\x80"),
              std::string::npos);
    // Three arrows and the legend's samples.
    EXPECT_EQ(p.paths, 3 + static_cast<int>(std::size(kLegendStrokes)));
  }
}

// Without lines there are no groups, but the legend's texts are still measured, so the width must
// not come from the boxes alone.
TEST(JobGraphSvg, EmptyJobIsAPictureToo) {
  const JobLineTable table;
  const JobGraph g = BuildJobGraph(BuildJobSpec(table, 0));
  const Parsed p = Parse(JobGraphSvg(g, LayOutJobGraph(g)));
  EXPECT_TRUE(p.line_classes.empty());
  EXPECT_GE(p.width, p.text_right) << "the legend is cut off";
}

// The legend is wider than a small job's boxes: the picture grows to hold it, and no wider than
// the boxes need for a large one.
TEST(JobGraphSvg, ThePictureHoldsTheLegend) {
  std::vector<LineSpec> small{LineOf("10"), With(LineOf("20"), &LineSpec::wait, "10")};
  std::vector<LineSpec> wide;
  for (int n = 1; n <= 40; ++n)
    wide.push_back(With(LineOf(std::to_string(n * 10)), &LineSpec::wait,
                        n > 1 ? std::to_string(n * 10 - 10) : std::string()));
  for (const auto* job : {&small, &wide}) {
    const JobLineTable table = test::MakeTable(*job);
    const JobGraph g = BuildJobGraph(BuildJobSpec(table, table.JobLineCount()));
    for (GraphLayoutEngine engine : {GraphLayoutEngine::kGraphviz, GraphLayoutEngine::kLayered}) {
      const JobGraphLayout layout = LayOutJobGraph(g, engine);
      const Parsed p = Parse(JobGraphSvg(g, layout));
      EXPECT_GE(p.width, p.text_right) << job->size() << " lines: the legend is cut off";
      EXPECT_GE(p.width, layout.width);
      if (job == &wide) {
        // The width is read back from the SVG text, so this equality also needs it to be printed
        // without loss.
        EXPECT_EQ(p.width, layout.width);
      }
    }
  }
}

TEST(CleanGraphText, CutsWholeCharacters) {
  struct Case {
    std::string in;
    std::size_t max;
    std::string out;
  };
  // A max of 0 means no limit. The limit counts characters, not bytes, and the ellipsis comes on
  // top of it: six bytes of three umlauts with max 2 keep two umlauts and gain the ellipsis. Every
  // byte of a bad sequence gives its own U+FFFD; tab and newline become blanks, and 7f is dropped.
  const Case cases[] = {
      {"abc", 0, "abc"},
      {"abc", 3, "abc"},
      {"abcd", 3, "abc\xe2\x80\xa6"},
      {"\xc3\xa4\xc3\xb6\xc3\xbc", 2, "\xc3\xa4\xc3\xb6\xe2\x80\xa6"},
      {"\xe2\x82", 0, "\xef\xbf\xbd\xef\xbf\xbd"},                  // a cut sequence
      {"\xc0\xaf", 0, "\xef\xbf\xbd\xef\xbf\xbd"},                  // an overlong slash
      {"\xed\xa0\x80", 0, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // a surrogate
      {"a\tb\nc\x7f", 0, "a b c"},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanGraphText(c.in, c.max), c.out) << c.in;
}

}  // namespace
}  // namespace zeljob
