#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/child_process.h"

namespace zeljob {
namespace {

struct SplitCase {
  std::string text;
  std::vector<std::string> argv;
};

class SplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, GivesTheArgvOfTheCRuntime) {
  EXPECT_EQ(SplitCommandLineArguments(GetParam().text), GetParam().argv);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SplitTest,
    testing::Values(
        SplitCase{"", {}}, SplitCase{"   \t ", {}}, SplitCase{"a b\tc", {"a", "b", "c"}},
        SplitCase{"  lead  trail  ", {"lead", "trail"}}, SplitCase{R"("a b" c)", {"a b", "c"}},
        SplitCase{R"(x"a b"y)", {"xa by"}},      // quotes group inside a word
        SplitCase{R"("" x "")", {"", "x", ""}},  // empty arguments survive
        SplitCase{R"(a\b\\c)", {R"(a\b\\c)"}},   // backslashes alone are literal
        SplitCase{R"(a\"b)", {R"(a"b)"}},        // odd backslashes: literal quote
        SplitCase{R"(a\\"b c")", {R"(a\b c)"}},  // even backslashes: n/2 + grouping
        SplitCase{R"(a\\\"b)", {R"(a\"b)"}},
        SplitCase{R"("C:\Path\" x)", {R"(C:\Path" x)"}},  // the classic trailing-backslash trap
        SplitCase{R"("C:\Path\\" x)", {R"(C:\Path\)", "x"}},
        SplitCase{R"("a""b" c)", {R"(a"b)", "c"}},  // "" inside a group: one quote
        SplitCase{R"("a""" b)", {R"(a")", "b"}},
        SplitCase{R"("unterminated group)", {"unterminated group"}},
        SplitCase{R"(-StatusFile "/run/x y/1_Stat.txt" -LogFile "/run/x y/1_Log.txt")",
                  {"-StatusFile", "/run/x y/1_Stat.txt", "-LogFile", "/run/x y/1_Log.txt"}},
        SplitCase{"line\r\nbreak", {"line\r\nbreak"}}));  // only blank and tab separate

}  // namespace
}  // namespace zeljob
