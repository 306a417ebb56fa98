/*
 * Fills small templates and compares the whole page, covering which placeholders are replaced,
 * which stay as they are and which are reported as unknown. Output goes to a sink piece by piece;
 * most tests join the pieces through one helper, while the last one keeps them apart to see how
 * they arrive.
 */
#include "repbuilder/template_fill.h"

#include <gtest/gtest.h>

namespace zeljob::repbuilder {
namespace {

std::string Filled(std::string_view html, const TemplateValues& values,
                   std::vector<std::string>* unknown = nullptr) {
  std::string page;
  FillTemplate(html, values, AppendTo(page), unknown);
  return page;
}

// The description's value itself contains {{RESULT}}, which must stay: inserted text is not
// searched again, so run data cannot pull in other values. A1 is known but empty, so it vanishes
// without being listed as unknown.
TEST(TemplateFill, ReplacesKnownPlaceholdersOnce) {
  const TemplateValues values = {
      {"RESULT", "OK"}, {"JOB_DESCRIPTION", "says {{RESULT}}"}, {"A1", ""}};
  std::vector<std::string> unknown;
  EXPECT_EQ(Filled("<h1>{{JOB_DESCRIPTION}}</h1>{{RESULT}}{{A1}}|{{RESULT}}", values, &unknown),
            "<h1>says {{RESULT}}</h1>OK|OK");
  EXPECT_TRUE(unknown.empty());
}

TEST(TemplateFill, LeavesEverythingElseAlone) {
  const TemplateValues values = {{"RESULT", "OK"}};
  std::vector<std::string> unknown;
  const char* kept[] = {"{{ RESULT }}", "{{result}}", "{{}}",          "{RESULT}",
                        "end {{",       "{{RESULT",   "css { a: {b} }"};
  for (const char* text : kept) EXPECT_EQ(Filled(text, values, &unknown), text);
  EXPECT_TRUE(unknown.empty());
  // The inner two braces on each side form the placeholder, and the outer ones remain as text.
  EXPECT_EQ(Filled("{{{RESULT}}}", values), "{OK}");
}

// A misspelt name stays visible in the page and is listed in order of appearance.
TEST(TemplateFill, ListsUnknownPlaceholdersAndKeepsThem) {
  std::vector<std::string> unknown;
  EXPECT_EQ(Filled("a {{RESLUT}} b {{TIMELINE}}", {}, &unknown), "a {{RESLUT}} b {{TIMELINE}}");
  EXPECT_EQ(unknown, (std::vector<std::string>{"RESLUT", "TIMELINE"}));
}

// LINES occurs twice, so its function runs twice. An empty piece does no harm, and {{RESULT}}
// inside streamed text is left alone, as in a plain value.
TEST(TemplateFill, StreamedValuesArriveInPlaceAndInPieces) {
  int calls = 0;
  const TemplateValues values = {{"RESULT", "OK"},
                                 {"LINES", TemplateValue::Streamed([&calls](const HtmlSink& out) {
                                    ++calls;
                                    out("<p>1</p>");
                                    out("");
                                    out("<p>{{RESULT}}</p>");
                                  })}};
  std::vector<std::string> pieces;
  FillTemplate("<main>{{LINES}}</main>{{X}}<i>{{RESULT}}</i>{{LINES}}", values,
               [&pieces](std::string_view piece) { pieces.emplace_back(piece); });
  std::string page;
  for (const std::string& p : pieces) page += p;
  EXPECT_EQ(page, "<main><p>1</p><p>{{RESULT}}</p></main>{{X}}<i>OK</i><p>1</p><p>{{RESULT}}</p>");
  EXPECT_EQ(calls, 2);
  EXPECT_GT(pieces.size(), 6u);  // not gathered into one text first
}

}  // namespace
}  // namespace zeljob::repbuilder
