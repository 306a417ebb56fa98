// A line's own cgroup: the program uses one only in a cgroup v2 folder delegated to it (marked so,
// writable, with cgroup.kill), found from its own cgroup and the mount table; and where the
// machine has one, a line in it is ended whole, its daemon in a new session too.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/xattr.h>

#include <filesystem>
#include <string>

#include "platform/child_process.h"
#include "platform/line_cgroup.h"
#include "platform/line_processes.h"
#include "platform/process_table.h"
#include "support/process_test_support.h"
#include "support/wait_for.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;

// A folder that looks like cgroup v2's to the lookup: the files it asks for, the mark it reads.
bool MakeCgroupLike(const std::string& folder, bool with_kill, bool delegated) {
  fs::create_directories(folder);
  test::WriteFile(folder + "/cgroup.procs", "");
  if (with_kill) test::WriteFile(folder + "/cgroup.kill", "");
  return !delegated || ::setxattr(folder.c_str(), "user.delegate", "1", 1, 0) == 0;
}

TEST(LineCgroup, OnlyADelegatedCgroupV2FolderWithCgroupKillIsUsed) {
  test::TempDir dir;
  const std::string mnt = dir / "mnt point";  // a blank, as mountinfo escapes it
  if (!MakeCgroupLike(mnt + "/svc/job", true, true))
    GTEST_SKIP() << "this file system takes no user.delegate attribute";
  ASSERT_TRUE(MakeCgroupLike(mnt + "/job", true, true));  // /svc/job where /svc is mounted
  ASSERT_TRUE(MakeCgroupLike(mnt + "/svc/plain", true, false));
  ASSERT_TRUE(MakeCgroupLike(mnt + "/svc/old", false, true));
  const std::string escaped = dir.path().string() + "/mnt\\040point";
  const std::string v2 = "30 20 0:26 / " + escaped + " rw,nosuid shared:4 - cgroup2 cgroup2 rw\n";
  const std::string v2_below = "30 20 0:26 /svc " + escaped + " rw - cgroup2 cgroup2 rw\n";
  const std::string v1 = "31 20 0:27 / " + escaped + " rw - cgroup cgroup rw,pids\n";
  struct Case {
    const char* what;
    std::string own, mounts, folder;
  };
  const Case cases[] = {
      {"delegated", "12:pids:/\n0::/svc/job\n", v2, mnt + "/svc/job"},
      {"mounted from below its root", "0::/svc/job\n", v2_below, mnt + "/job"},
      {"not marked as delegated", "0::/svc/plain\n", v2, ""},
      {"no cgroup.kill", "0::/svc/old\n", v2, ""},
      {"cgroup v1 only", "12:pids:/svc/job\n", v1, ""},
      {"no cgroup2 mount", "0::/svc/job\n", v1, ""},
      {"outside the mount's root", "0::/other/job\n", v2_below, ""},
      {"no such folder", "0::/svc/none\n", v2, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(line_cgroup::FindDelegated(c.own, c.mounts), c.folder) << c.what;
}

// Only where this program runs in a delegated cgroup (a systemd unit with Delegate=yes).
TEST(LineCgroup, ALineInItsOwnCgroupIsEndedWhole) {
  if (line_cgroup::DelegatedFolder().empty())
    GTEST_SKIP() << "no cgroup v2 delegated to this program here: lines are ended through /proc";
  test::TempDir dir;
  const std::string marker = dir.path().string();
  fs::create_symlink(fs::exists("/usr/bin/sleep") ? "/usr/bin/sleep" : "/bin/sleep", dir / "sleep");
  test::WriteFile(
      dir / "line.sh",
      "#!/bin/sh\nsetsid -f '" + marker + "/sleep' 302\nexec '" + marker + "/sleep' 302\n", true);
  StartFailure failure;
  ProcessHandle handle =
      StartProcess(dir / "line.sh", "", failure, ErrorOutput{}, ProcessGroup::kOwn);
  ASSERT_NE(handle, 0) << failure.text;
  pid_t pid = 0;
  std::string cgroup;
  ASSERT_TRUE(process_table::Describe(handle, pid, cgroup));
  EXPECT_FALSE(cgroup.empty());
  EXPECT_TRUE(test::WaitFor([&] { return test::ProcessesMarked(marker + "/sleep").size() == 2; }));
  LineProcesses line(handle);
  line.Signal(SIGKILL);
  EXPECT_TRUE(test::WaitFor([&] { return line.Ended(); }));
  EXPECT_TRUE(test::ProcessesMarked(marker).empty());
  test::EndProcessesMarked(marker);
}

}  // namespace
}  // namespace zeljob
