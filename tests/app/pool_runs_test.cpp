// Pools across real runs: three zeljob runs of two jobs at once, every line in a pool of two
// slots, never run more than two of those lines at a time, by the lines' own start and end
// stamps; one of them says it waits. The wait-to-start time when a slot frees is printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "platform/slot_locks.h"
#include "support/command_line_fixture.h"

namespace zeljob {
namespace {

TEST_F(CommandLineTest, ThreeRunsOfTwoJobsShareThePoolSlots) {
  const std::string registry = dir_ / "registry.reg";
  test::WriteFile(registry, test::ReadFile(ZELJOB_TEST_REGISTRY) +
                                "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Pools]\n\"ERP\"=\"2\"\n");
  std::filesystem::create_directory(dir_ / "slots");
  auto erp = [&](const std::string& nr, const std::string& name) {
    LineSpec l = Step(nr, "1", "ok");
    l.options = (dir_ / "trace.txt") + " " + name + " 1 " + l.int_err_file + " ok";
    l.pool = "ERP";
    return l;
  };
  const std::string a =
      WriteJob("a.xml", {erp("10", "erpA"), erp("20", "erpA"), erp("30", "erpA")});
  const std::string b = WriteJob("b.xml", {erp("40", "erpB"), erp("50", "erpB")});
  const std::vector<std::string> env = {"ZELJOB_REGISTRY=" + registry,
                                        std::string(kPoolFolderEnv) + "=" + (dir_ / "slots")};
  std::vector<Program> runs;
  for (const std::string& job : {a, b, a}) runs.push_back(test::StartZeljob({job}, dir_, env));
  std::string stderr_text;
  for (const Program& p : runs) {
    const test::Outcome out = test::WaitExitWithin(p, 120, 1 << 20);
    EXPECT_TRUE(out.ended);
    EXPECT_EQ(out.exit_status, 0);
    stderr_text += test::ReadFile(p.stderr_path);
  }
  EXPECT_NE(stderr_text.find("waits for pool ERP (2 of 2 in use)"), std::string::npos)
      << stderr_text;

  // Starts and ends in time order: a start counts up, an end down, whoever's line it is.
  std::vector<test::TraceEntry> trace;
  for (const test::TraceEntry& e : test::ReadTrace(dir_ / "trace.txt"))
    if (e.what == "start" || e.what == "end") trace.push_back(e);
  ASSERT_EQ(trace.size(), 16u);
  std::stable_sort(trace.begin(), trace.end(),
                   [](const auto& x, const auto& y) { return x.ns < y.ns; });
  int at_once = 0, most = 0, starts = 0;
  long long last_end = -1;
  std::vector<long long> waits_ms;
  for (const test::TraceEntry& e : trace) {
    if (e.what == "end") {
      --at_once;
      last_end = e.ns;
      continue;
    }
    // Every line was ready at once: each start after the first two came when a slot was given
    // back.
    if (++starts > 2) waits_ms.push_back((e.ns - last_end) / 1000000);
    most = std::max(most, ++at_once);
  }
  EXPECT_EQ(most, 2);
  std::sort(waits_ms.begin(), waits_ms.end());
  if (!waits_ms.empty())
    std::cout << "wait-to-start after a slot frees (ms, line end to next start): min "
              << waits_ms.front() << ", median " << waits_ms[waits_ms.size() / 2] << ", max "
              << waits_ms.back() << " over " << waits_ms.size() << "\n";
  log_.Drain();
}

}  // namespace
}  // namespace zeljob
