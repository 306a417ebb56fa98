// The loader of the Graphviz module: this build's module is taken, a module of another build or
// a file that is no module is refused with its reason, never called.
#include "graph/graphviz_loader.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_files.h"

namespace zeljob {
namespace {

TEST(GraphvizLoader, TakesThisBuildsModule) {
  std::string why;
  const GraphvizInterface* table = LoadGraphvizModuleFile(ZELJOB_TEST_GRAPHVIZ_MODULE, why);
  ASSERT_NE(table, nullptr) << why;
  EXPECT_EQ(LoadGraphvizModule(why), table);  // the one the layouts use: the same file
}

TEST(GraphvizLoader, RefusesOtherBuildsAndOtherFiles) {
  test::TempDir dir;
  const std::string not_module = dir / "not-a-module.so";
  test::WriteFile(not_module, "not a module\n");
  const std::string other_build = std::string(": it belongs to another build (zeljob ");
  struct Case {
    const char* what;
    std::string path;
    std::string why;
  } cases[] = {
      {"missing", dir / "missing.so",
       dir / "missing.so" + ": cannot open shared object file: No such file or directory"},
      {"no shared object", not_module, not_module + ": file too short"},
      {"another library", "/lib/x86_64-linux-gnu/libpugixml.so.1",
       "/lib/x86_64-linux-gnu/libpugixml.so.1: it has no zeljob_graphviz_interface"},
      {"another interface", ZELJOB_TEST_STALE_INTERFACE_MODULE,
       ZELJOB_TEST_STALE_INTERFACE_MODULE + other_build + ZELJOB_TEST_VERSION +
           "), this is zeljob " + ZELJOB_TEST_VERSION},
      {"another version", ZELJOB_TEST_STALE_VERSION_MODULE,
       ZELJOB_TEST_STALE_VERSION_MODULE + other_build + "0.0.0-other), this is zeljob " +
           ZELJOB_TEST_VERSION},
      {"another layout structure", ZELJOB_TEST_STALE_LAYOUT_MODULE,
       ZELJOB_TEST_STALE_LAYOUT_MODULE + other_build + ZELJOB_TEST_VERSION + "), this is zeljob " +
           ZELJOB_TEST_VERSION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    EXPECT_EQ(LoadGraphvizModuleFile(c.path, why), nullptr);
    EXPECT_EQ(why, c.why);
  }
}

}  // namespace
}  // namespace zeljob
