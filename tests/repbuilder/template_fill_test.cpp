#include "repbuilder/template_fill.h"

#include <gtest/gtest.h>

namespace zeljob::repbuilder {
namespace {

TEST(TemplateFill, ReplacesKnownPlaceholdersOnce) {
  const std::map<std::string, std::string> values = {
      {"RESULT", "OK"}, {"JOB_DESCRIPTION", "says {{RESULT}}"}, {"A1", ""}};
  std::vector<std::string> unknown;
  EXPECT_EQ(
      FillTemplate("<h1>{{JOB_DESCRIPTION}}</h1>{{RESULT}}{{A1}}|{{RESULT}}", values, &unknown),
      "<h1>says {{RESULT}}</h1>OK|OK");
  EXPECT_TRUE(unknown.empty());
}

TEST(TemplateFill, LeavesEverythingElseAlone) {
  const std::map<std::string, std::string> values = {{"RESULT", "OK"}};
  std::vector<std::string> unknown;
  const char* kept[] = {"{{ RESULT }}", "{{result}}", "{{}}",          "{RESULT}",
                        "end {{",       "{{RESULT",   "css { a: {b} }"};
  for (const char* text : kept) EXPECT_EQ(FillTemplate(text, values, &unknown), text);
  EXPECT_TRUE(unknown.empty());
  EXPECT_EQ(FillTemplate("{{{RESULT}}}", values), "{OK}");
}

TEST(TemplateFill, ListsUnknownPlaceholdersAndKeepsThem) {
  std::vector<std::string> unknown;
  EXPECT_EQ(FillTemplate("a {{RESLUT}} b {{TIMELINE}}", {}, &unknown),
            "a {{RESLUT}} b {{TIMELINE}}");
  EXPECT_EQ(unknown, (std::vector<std::string>{"RESLUT", "TIMELINE"}));
}

}  // namespace
}  // namespace zeljob::repbuilder
