// Graphviz's layout is a module of its own that the program loads only for a dot layout: a run,
// `--version` and `--check` map no Graphviz library, `--graph` of a small job does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/command_line_fixture.h"

namespace zeljob {
namespace {

// The libraries that linking Graphviz brings in, and the module itself.
const char* const kGraphvizFiles[] = {"zeljob-graphviz.so", "libgvc.so",      "libcgraph.so",
                                      "libcdt.so",          "libpathplan.so", "libltdl.so"};

std::string GraphvizFileIn(const std::string& text) {
  for (const char* file : kGraphvizFiles)
    if (text.find(file) != std::string::npos) return file;
  return {};
}

class GraphvizModuleTest : public CommandLineTest {};

// The line copies the memory map of the program that started it, while the program runs the job.
TEST_F(GraphvizModuleTest, CommandLineRunMapsNoGraphvizLibrary) {
  const std::string job = WriteMapsJob();
  Program p = StartZeljob({job}, dir_, {"LD_DEBUG=files"});
  EXPECT_EQ(WaitExit(p), 0);
  const std::string err = test::ReadFile(p.stderr_path);
  EXPECT_NE(err.find("run result: Finished without errors"), std::string::npos) << err;
  const std::string maps = test::ReadFile(dir_ / "maps.txt");
  ASSERT_NE(maps.find("libc.so"), std::string::npos) << maps;
  EXPECT_EQ(GraphvizFileIn(maps), "") << maps;
  // Nor later in the run (the reports, the log entry): the loader's record of the whole run.
  EXPECT_EQ(GraphvizFileIn(err), "") << err;
  log_.Drain();
}

// The loader's record of each command: only the picture of a job loads Graphviz.
TEST_F(GraphvizModuleTest, OnlyTheGraphCommandLoadsGraphviz) {
  const std::string job = WriteJob("job.xml", {Step("10", "0", "ok"), Step("20", "0", "ok")});
  struct Case {
    std::vector<std::string> args;
    bool graphviz;
  } cases[] = {
      {{"--version"}, false},
      {{"--help"}, false},
      {{"--check", job}, false},
      {{"--graph", job}, true},
  };
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(null, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    Program p = StartZeljob(c.args, dir_, {"LD_DEBUG=files"}, [null] { ::dup2(null, 1); });
    EXPECT_EQ(WaitExit(p), 0);
    const std::string err = test::ReadFile(p.stderr_path);
    ASSERT_NE(err.find("file=libc.so"), std::string::npos) << err;  // the loader did report
    if (c.graphviz) {
      EXPECT_NE(err.find("file=libgvc.so"), std::string::npos) << err;
    } else {
      EXPECT_EQ(GraphvizFileIn(err), "") << err;
    }
  }
  ::close(null);
}

}  // namespace
}  // namespace zeljob
