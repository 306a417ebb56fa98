/*
 * Checks the fixed list of job line types and the lookups by name over it. The position in the
 * list is the index that GetListIndex returns, and the name is the same in both directions of the
 * XML mapping. Each entry also carries the tool, file suffixes and extra options of its type.
 */
#include "model/job_line_types.h"

#include <gtest/gtest.h>

namespace zeljob {
namespace {

TEST(JobLineTypes, NineTypesInListOrder) {
  const char* names[] = {"Run Varo Job (UNIX)", "Run Varo Job (NT)", "Halvex 2.1 User Extraction",
                         "Run Quillon script",  "Stage Loader",      "Refresh Aggregates",
                         "Verify Quality",      "Hierarchy Purge",   "User Batchfile"};
  ASSERT_EQ(JobLineTypes().size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(JobLineTypes()[i].name, names[i]);
    // Reordering the list changes these indexes, so anything that relies on an index depends on
    // this order.
    EXPECT_EQ(GetListIndex(names[i]), static_cast<std::int16_t>(i));
    EXPECT_EQ(Programtype_to_XMLProgramtype(names[i]), names[i]);
    EXPECT_EQ(XMLProgramtype_to_Programtype(names[i]), names[i]);
  }
}

TEST(JobLineTypes, UnknownNamesMapToTheSentinels) {
  // Names must match exactly: a different case or one extra blank is enough to make a name
  // unknown.
  for (const char* odd : {"", "stage loader", "Stage Loader ", " Stage Loader", "???", "x"}) {
    EXPECT_EQ(Programtype_to_XMLProgramtype(odd), "") << odd;
    EXPECT_EQ(XMLProgramtype_to_Programtype(odd), "???") << odd;
    // 0 is also the index of the first type; only the null from FindJobLineType tells an unknown
    // name from that one.
    EXPECT_EQ(GetListIndex(odd), 0) << odd;
    EXPECT_EQ(FindJobLineType(odd), nullptr) << odd;
  }
}

TEST(JobLineTypes, ToolsAndFilesOfTheSpecialTypes) {
  const JobLineType* unix_type = FindJobLineType("Run Varo Job (UNIX)");
  const JobLineType* nt_type = FindJobLineType("Run Varo Job (NT)");
  ASSERT_TRUE(unix_type && nt_type);
  EXPECT_EQ(unix_type->tool, nt_type->tool);
  EXPECT_EQ(unix_type->log_suffix, nt_type->log_suffix);
  EXPECT_EQ(unix_type->config_extra, " -oper UNIX");
  EXPECT_EQ(nt_type->config_extra, " -oper NT");
  int with_summary = 0;
  for (const JobLineType& t : JobLineTypes()) with_summary += !t.summary_suffix.empty();
  // The loop adds 1 for each type with a summary suffix, so the total of 1 means that the script
  // type checked next is the only one.
  EXPECT_EQ(with_summary, 1);
  EXPECT_EQ(FindJobLineType(kRunQuillonScript)->summary_suffix, "RunQuillon_Sum.txt");
  const JobLineType* user = FindJobLineType(kUserBatchfile);
  EXPECT_TRUE(user->tool.empty());
  EXPECT_FALSE(user->has_options_editor);
  EXPECT_EQ(FindJobLineType("Refresh Aggregates")->log_suffix, "AggRef_Log.txt");
}

}  // namespace
}  // namespace zeljob
