// `zeljob --history` as the real program on the run folders of real runs: the table of the
// job's runs on standard output, newest first, the runs of other jobs and the records that
// cannot be read left out, and nothing written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/command_line_fixture.h"
#include "support/run_record_fixture.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;

class HistoryCommandTest : public CommandLineTest {
 protected:
  struct Listed {
    int status;
    std::string out, err;
  };
  // Runs `zeljob --history <job>` with standard output in a file of its own.
  Listed History(const std::string& job, const std::vector<std::string>& env = {}) {
    const std::string out = dir_ / "history.out";
    Program p = StartZeljob({"--history", job}, dir_, env, [out] {
      const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd >= 0) ::dup2(fd, STDOUT_FILENO);
    });
    const int status = WaitExit(p);
    Listed listed{status, test::ReadFile(out), test::ReadFile(p.stderr_path)};
    fs::remove(out);
    return listed;
  }
  int Run(const std::string& job) {
    const int status = WaitExit(StartZeljob({job}, dir_));
    log_.Drain();
    return status;
  }
  // Every path below the scratch folder with its size and change time (but the test's own
  // capture of standard error): what a listing must leave as it found it.
  std::map<std::string, std::string> Tree() const {
    std::map<std::string, std::string> tree;
    for (const auto& e : fs::recursive_directory_iterator(dir_.path())) {
      if (e.path() == dir_ / "stderr.txt") continue;
      struct stat st {};
      ::lstat(e.path().c_str(), &st);
      tree[e.path().string()] = std::to_string(st.st_size) + " " +
                                std::to_string(st.st_mtim.tv_sec) + "." +
                                std::to_string(st.st_mtim.tv_nsec);
    }
    return tree;
  }
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(HistoryCommandTest, PrintsTheRunsOfTheJobNewestFirstAndWritesNothing) {
  const std::string job = WriteJob("job.xml", {Step("10", "0", "ok"), Step("20", "0", "ok")});
  const std::string other = WriteJob("other.xml", {Step("10", "0", "ok")});
  ASSERT_EQ(Run(job), 0);
  ASSERT_EQ(Run(other), 0);
  // The second run of the job: line 20 fails.
  const std::string failing =
      WriteJob("job.xml", {Step("10", "0", "ok"), Step("20", "0", "failure")});
  ASSERT_EQ(Run(failing), 1);

  const auto before = Tree();
  const Listed listed = History(job);
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.err, "");
  EXPECT_EQ(Tree(), before);
  const std::vector<std::string> lines = Lines(listed.out);
  ASSERT_EQ(lines.size(), 3u) << listed.out;
  EXPECT_TRUE(lines[0].starts_with("Start  ")) << lines[0];
  for (const char* caption : {"Duration", "Result", "Lines OK", "Lines failed", "Run folder"})
    EXPECT_NE(lines[0].find(caption), std::string::npos) << caption;
  // Each column starts where its caption does; the run folders are those of the runs.
  std::vector<std::string> folders;
  for (const auto& e : fs::directory_iterator(dir_ / "log"))
    folders.push_back(e.path().string() + "/");
  for (std::size_t row : {1u, 2u}) {
    const std::string& line = lines[row];
    EXPECT_EQ(line.find("Finished with"), lines[0].find("Result")) << line;
    const std::string folder = line.substr(lines[0].find("Run folder"));
    EXPECT_NE(std::find(folders.begin(), folders.end(), folder), folders.end()) << folder;
    EXPECT_NE(test::FindInFolder(folder, "_Run.json"), "") << folder;
  }
  EXPECT_NE(lines[1].find("Finished with error(s)"), std::string::npos) << listed.out;
  EXPECT_NE(lines[2].find("Finished without errors"), std::string::npos) << listed.out;
  // Lines OK and failed end where their captions end.
  const std::size_t ok_end = lines[0].find("Lines OK") + std::string("Lines OK").size();
  const std::size_t failed_end = lines[0].find("Lines failed") + std::string("Lines failed").size();
  EXPECT_EQ(lines[1].substr(ok_end - 1, 1), "1") << lines[1];
  EXPECT_EQ(lines[1].substr(failed_end - 1, 1), "1") << lines[1];
  EXPECT_EQ(lines[2].substr(ok_end - 1, 1), "2") << lines[2];
  EXPECT_EQ(lines[2].substr(failed_end - 1, 1), "0") << lines[2];
  EXPECT_GE(lines[1].substr(0, 19), lines[2].substr(0, 19));

  // Another job's table holds its own run alone.
  EXPECT_EQ(Lines(History(other).out).size(), 2u);
}

// Listing loads neither the toolkit nor the windowed module, even with a display there.
TEST_F(HistoryCommandTest, LoadsNoToolkit) {
  const RefusingDisplay display(dir_ / "display.sock");
  const std::string job = WriteJob("job.xml", {Step("10", "0", "ok")});
  ASSERT_EQ(Run(job), 0);
  const Listed listed = History(job, {"LD_DEBUG=files", display.Env()});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(Lines(listed.out).size(), 2u);
  ASSERT_NE(listed.err.find("libc.so"), std::string::npos) << listed.err;
  EXPECT_EQ(listed.err.find("libQt"), std::string::npos) << listed.err;
  EXPECT_EQ(listed.err.find("zeljob-windowed"), std::string::npos) << listed.err;
}

TEST_F(HistoryCommandTest, NoRunsAMissingJobAndRecordsThatCannotBeRead) {
  const std::string job = WriteJob("job.xml", {Step("10", "0", "ok")});
  // No run yet: the captions alone, and no error.
  Listed listed = History(job);
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(Lines(listed.out).size(), 1u);
  EXPECT_EQ(listed.err, "");

  listed = History(dir_ / "missing.xml");
  EXPECT_EQ(listed.status, 3);
  EXPECT_EQ(listed.out, "");
  EXPECT_NE(listed.err.find("the job file " + (dir_ / "missing.xml") + " cannot be loaded: "),
            std::string::npos)
      << listed.err;

  // A run, and a broken record beside it: the run is listed, the record named, status 1.
  ASSERT_EQ(Run(job), 0);
  fs::create_directories(dir_ / "log/20000101_000000");
  const std::string broken = dir_ / "log/20000101_000000/TarkJob~9_Run.json";
  test::WriteFile(broken, "{\"format\": \"zeljob-run\",");
  listed = History(job);
  EXPECT_EQ(listed.status, 1);
  EXPECT_EQ(Lines(listed.out).size(), 2u) << listed.out;
  EXPECT_NE(listed.err.find("a run record is left out: " + broken + ": "), std::string::npos)
      << listed.err;
  fs::remove(broken);  // the check of every record a test leaves would refuse it
}

// Of more runs than the chart shows, the newest 30, as Run History's trend charts them.
TEST_F(HistoryCommandTest, PrintsTheNewestThirtyRuns) {
  const std::string job = WriteJob("job.xml", {Step("10", "0", "ok")});
  for (int i = 0; i < 32; ++i) {
    char folder[32], start[64], end[64];
    std::snprintf(folder, sizeof folder, "202612%02d_020000", i - i % 2 + 1);
    std::snprintf(start, sizeof start, "2026-12-%02dT02:00:%02d.000+01:00", i - i % 2 + 1, i);
    std::snprintf(end, sizeof end, "2026-12-%02dT02:01:%02d.000+01:00", i - i % 2 + 1, i);
    const std::string where = dir_ / ("log/" + std::string(folder));
    fs::create_directories(where);
    test::WriteFile(where + "/TarkJob~" + std::to_string(i) + "_Run.json",
                    test::Record(job, start, end, "finished", "Finished without errors",
                                 {{10, 0, "ok", start, end}}));
  }
  const Listed listed = History(job);
  EXPECT_EQ(listed.status, 0) << listed.err;
  const std::vector<std::string> lines = Lines(listed.out);
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_TRUE(lines[1].starts_with("2026-12-31 02:00:31  1 min 00 s  Finished without errors"))
      << lines[1];
  EXPECT_TRUE(lines[30].starts_with("2026-12-03 02:00:02  ")) << lines[30];
}

}  // namespace
}  // namespace zeljob
