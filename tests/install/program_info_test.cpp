// zeljob --help and --version as a real process: printed only when the whole argument text is
// exactly the option; any other text is still a job file path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/test_files.h"

extern char** environ;

namespace zeljob {
namespace {

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the program with `args` in `dir`, without a display (a failed load must not wait for a
// message box) and without ZELJOB_ variables except `extra_env`.
ProgramRun RunZeljob(const std::vector<std::string>& args, const test::TempDir& dir,
                     const std::vector<std::string>& extra_env = {}) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    if (!v.starts_with("DISPLAY=") && !v.starts_with("WAYLAND_DISPLAY=") &&
        !v.starts_with("ZELJOB_"))
      env_text.push_back(v);
  }
  env_text.insert(env_text.end(), extra_env.begin(), extra_env.end());
  std::vector<char*> env;
  for (std::string& v : env_text) env.push_back(v.data());
  env.push_back(nullptr);
  std::vector<std::string> argv_text = {ZELJOB_TEST_PROGRAM};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  const std::string out_path = dir / "stdout.txt";
  const std::string err_path = dir / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
  pid_t pid = -1;
  ProgramRun run;
  EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = test::ReadFile(out_path);
  run.err = test::ReadFile(err_path);
  return run;
}

TEST(ProgramInfo, VersionIsTheProjects) {
  test::TempDir dir;
  const ProgramRun run = RunZeljob({"--version"}, dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string("zeljob ") + ZELJOB_TEST_VERSION + "\n");
  EXPECT_EQ(run.err, "");
}

TEST(ProgramInfo, HelpNamesTheRegistryFileThisCopyReads) {
  test::TempDir dir;
  // In the build tree without ZELJOB_REGISTRY: the build's own file and tools folder.
  ProgramRun run = RunZeljob({"--help"}, dir);
  EXPECT_EQ(run.status, 0);
  const std::string build = ZELJOB_TEST_BUILD_DIR;
  const std::vector<std::string> lines = {"Usage: zeljob",
                                          "  3  the job file cannot be loaded or is no job file",
                                          "  ZELJOB_REGISTRY",
                                          "  ZELJOB_EVENTLOG_SOCKET",
                                          "  " + build + "/registry.reg\n",
                                          "  " + build + "/tools/\n"};
  for (const std::string& line : lines)
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;

  // A registry file that names no tools folder says so.
  test::WriteFile(dir / "empty.reg", "Windows Registry Editor Version 5.00\r\n");
  run = RunZeljob({"--help"}, dir, {"ZELJOB_REGISTRY=" + (dir / "empty.reg")});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("  " + (dir / "empty.reg") +
                         "\n      the registry file (from "
                         "ZELJOB_REGISTRY)"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("not found in the registry file, so no job line can start"),
            std::string::npos)
      << run.out;
}

struct PathCase {
  const char* what;
  std::vector<std::string> args;
};

void PrintTo(const PathCase& c, std::ostream* os) {
  *os << c.what;
}

class NotAnOptionTest : public testing::TestWithParam<PathCase> {};

// Only the exact text is an option: anything else is loaded as a job file, which is not there.
TEST_P(NotAnOptionTest, IsAJobFilePath) {
  test::TempDir dir;
  const ProgramRun run = RunZeljob(GetParam().args, dir);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("Job file does not exist"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Texts, NotAnOptionTest,
                         testing::Values(PathCase{"help_and_more", {"--help", "x"}},
                                         PathCase{"trailing_blank", {"--help "}},
                                         PathCase{"leading_blank", {" --version"}},
                                         PathCase{"two_words_make_one_path", {"--version", ""}},
                                         PathCase{"other_case", {"--Help"}},
                                         PathCase{"short_form", {"-h"}},
                                         PathCase{"quoted", {"\"--help\""}}),
                         [](const testing::TestParamInfo<PathCase>& info) {
                           return info.param.what;
                         });

// A job file that happens to be named like an option runs when named as a path.
TEST(ProgramInfo, JobFileNamedLikeAnOptionRunsAsAPath) {
  test::TempDir dir;
  test::WriteFile(dir / "--help",
                  "<DUZUVAZO_Job_specification Description=\"d\" LogFile=\"a.htm\" "
                  "UserFile=\"u.htm\" TempLogDir=\".\"><BatchLines/></DUZUVAZO_Job_specification>");
  const ProgramRun run =
      RunZeljob({"./--help"}, dir, {"ZELJOB_EVENTLOG_SOCKET=" + (dir / "no-log.sock")});
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("run result: Finished without errors"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace zeljob
