// The real zeljob program under tight limits: few descriptors for many parallel lines, and a
// process limit that makes starts fail.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "support/command_line_fixture.h"

namespace zeljob {
namespace {

// Standard error lines that say a line has finished, whatever its outcome.
long FinishedLines(const Program& p) {
  const std::string err = test::ReadFile(p.stderr_path);
  long n = 0;
  for (std::size_t at = err.find(" finished "); at != std::string::npos;
       at = err.find(" finished ", at + 1))
    ++n;
  return n;
}

// At 256 descriptors, 2000 parallel lines and one that waits for all of them: every line is
// read as its status file says, so none fails and none is repeated (each repeats itself on
// error). The first lines are held until the others have finished, so that they keep their
// descriptors all that time.
TEST_F(CommandLineTest, ManyParallelLinesUnderALowDescriptorLimitAllSucceed) {
  constexpr int kLines = 2000;
  constexpr int kHeldLines = 300;
  const std::string release = dir_ / "release";
  test::WriteFile(dir_ / "load.sh",
                  "#!/bin/sh\n"
                  "if [ -n \"$3\" ]; then while [ ! -e \"$3\" ]; do sleep 0.5; done; fi\n"
                  "sleep \"$2\"\n"
                  "printf 'ok\\r\\n' > \"$1\"\n",
                  true);
  std::vector<LineSpec> lines;
  std::string all;
  auto load = [&](int nr) {
    LineSpec l;
    l.nr = std::to_string(nr);
    l.description = "Load " + l.nr;
    l.own_batch_file = dir_ / "load.sh";
    l.int_err_file = dir_ / ("status" + l.nr + ".txt");
    l.options = l.int_err_file + (nr <= kHeldLines ? " 0 " + release : " 1");
    l.repeat_on_error = l.nr;
    return l;
  };
  for (int i = 1; i <= kLines; ++i) {
    lines.push_back(load(i));
    all += (i > 1 ? "," : "") + std::to_string(i);
  }
  LineSpec last = load(9999);
  last.wait = all;
  lines.push_back(last);
  WriteJob("job.xml", lines);
  Program p = StartZeljob({dir_ / "job.xml"}, dir_, {}, [] {
    const struct rlimit limit = {256, 256};
    ::setrlimit(RLIMIT_NOFILE, &limit);
  });
  test::WaitFor([&] { return FinishedLines(p) >= kLines - kHeldLines; }, std::chrono::seconds(180));
  test::WriteFile(release, "");
  const test::Outcome out = test::WaitExitWithin(p, 240, 1 << 20);
  EXPECT_TRUE(out.ended);
  EXPECT_EQ(out.exit_status, 0);
  const std::vector<std::string> admin = AdminInput();
  const auto ok = std::count_if(admin.begin(), admin.end(), [](const std::string& line) {
    return line.ends_with("(User Batchfile)  :  OK");
  });
  EXPECT_EQ(ok, kLines + 1);
  EXPECT_EQ(std::count(admin.begin(), admin.end(), "Retry   :  OK") +
                std::count(admin.begin(), admin.end(), "Retry   :  FAILED"),
            0);
  const std::string err = test::ReadFile(p.stderr_path);
  EXPECT_EQ(err.find("FAILED"), std::string::npos) << err.substr(0, 4000);
}

// A start refused for the process limit (EAGAIN) says so, on standard error and in the block.
TEST_F(CommandLineTest, FailedStartNamesTheProcessLimit) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  const std::string why =
      "its program cannot be started: the process limit is reached (Resource temporarily "
      "unavailable)";
  WriteJob("job.xml", {Step("10", "0", "ok")});
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);
  std::filesystem::permissions(dir_ / "log", std::filesystem::perms::all);
  std::filesystem::permissions(dir_ / "job.xml", std::filesystem::perms::all);
  // As a user of its own with room for no process but itself; the leak checker of a sanitizer
  // build would need a thread of its own, which the limit refuses too. The user is no shared
  // one (nobody): any process of it elsewhere, such as another copy of this test, would count
  // against the limit and refuse the program's own start.
  Program p = StartZeljob({dir_ / "job.xml"}, dir_, {"ASAN_OPTIONS=detect_leaks=0"}, [] {
    const struct rlimit limit = {1, 1};
    ::setrlimit(RLIMIT_NPROC, &limit);
    const auto own_user = static_cast<uid_t>(0x70000000 + ::getpid());
    if (::setgid(65534) != 0 || ::setuid(own_user) != 0) ::_exit(99);
  });
  EXPECT_EQ(WaitExit(p), 1);
  EXPECT_NE(test::ReadFile(p.stderr_path).find("line 10 FAILED to start (" + why + ")"),
            std::string::npos)
      << test::ReadFile(p.stderr_path);
  EXPECT_EQ(AdminInput(), test::Concat({test::AdminHead("CLI job"),
                                        test::LineBlock("Step 10 (User Batchfile)", "FAILED", "",
                                                        "failed to start: " + why)}));
}

}  // namespace
}  // namespace zeljob
