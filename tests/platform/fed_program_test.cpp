// Programs run to their end with their standard output kept apart from their standard error:
// more output than a pipe holds arrives whole, while the program also writes its errors.
#include "platform/fed_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace zeljob {
namespace {

TEST(FedProgram, StandardOutputIsKeptWholeAndApartFromStandardError) {
  struct Case {
    const char* name;
    bool keep_output;
    std::size_t output_size;
  } cases[] = {{"kept", true, 1u << 20}, {"not asked for", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FedProgramCall call;
    // A megabyte in pieces, with an error line between them.
    call.argv = {"/bin/sh", "-c",
                 "head -c 524288 /dev/zero | tr '\\0' x; echo half-way >&2; "
                 "head -c 524288 /dev/zero | tr '\\0' y; exit 3"};
    call.keep_output = c.keep_output;
    FedProgramLimits limits;
    limits.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const FedProgramResult result = RunFedPrograms({call}, limits).front();
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(result.error_output, "half-way\n");
    ASSERT_EQ(result.output.size(), c.output_size);
    if (c.keep_output) {
      EXPECT_EQ(result.output, std::string(524288, 'x') + std::string(524288, 'y'));
    }
  }
}

// A mail command that reports at length must not lose its last words, nor fail its writes: the
// program's end of the pipe blocks as any pipe does, only ours does not.
TEST(FedProgram, MoreStandardErrorThanAPipeHoldsIsWrittenAndItsEndKept) {
  FedProgramCall call;
  call.argv = {"/bin/sh", "-c",
               "dd if=/dev/zero bs=1048576 count=1 status=none >&2 && echo last >&2"};
  FedProgramLimits limits;
  limits.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  const FedProgramResult result = RunFedPrograms({call}, limits).front();
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.exit_code, 0);
  ASSERT_GE(result.error_output.size(), 5u);
  EXPECT_EQ(result.error_output.substr(result.error_output.size() - 5), "last\n");
}

}  // namespace
}  // namespace zeljob
