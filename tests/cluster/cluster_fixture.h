// What the cluster tests share: the zeljob program started (by salloc, when asked) on a job with
// the one-node cluster of the test fixture, the run's progress lines, report inputs, Slurm jobs
// and logged job ids, and the fixture that skips without root.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "jobfile/job_file.h"
#include "model/job_document.h"
#include "support/engine_test_support.h"

extern char** environ;

namespace zeljob::cluster_test {

namespace fs = std::filesystem;
using test::LineSpec;

inline const std::string kSlurmDir = ZELJOB_TEST_SLURM_DIR;
inline const std::string kSlurmConf = kSlurmDir + "/slurm.conf";

struct Program {
  pid_t pid = -1;
  std::string stderr_path;
};

// The test's environment for a program it starts: less display, ZELJOB_ (but the log socket's)
// and SLURM_ values, with the build's registry, then `extra_env` (the case's own values win).
inline std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra_env) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string v = *e;
    if (v.starts_with("DISPLAY=") || v.starts_with("WAYLAND_DISPLAY=") ||
        (v.starts_with("ZELJOB_") && !v.starts_with("ZELJOB_EVENTLOG_SOCKET=")) ||
        v.starts_with("SLURM_"))
      continue;
    env_text.push_back(v);
  }
  env_text.push_back(std::string("ZELJOB_REGISTRY=") + ZELJOB_TEST_REGISTRY);
  for (const std::string& extra : extra_env) {
    const std::string name = extra.substr(0, extra.find('=') + 1);
    std::erase_if(env_text, [&](const std::string& v) { return v.starts_with(name); });
    env_text.push_back(extra);
  }
  return env_text;
}

// `args` started (found on PATH) in `folder` with ChildEnvironment(extra_env), standard error
// into the file `stderr_path`, standard output into `stdout_path` when one is given.
inline pid_t Spawn(std::vector<std::string> args, const std::string& folder,
                   const std::vector<std::string>& extra_env, const std::string& stderr_path,
                   const std::string& stdout_path = "") {
  std::vector<std::string> env_text = ChildEnvironment(extra_env);
  std::vector<char*> env;
  for (auto& v : env_text) env.push_back(v.data());
  env.push_back(nullptr);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  if (!stdout_path.empty())
    posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// zeljob on `job` with `folder` as its current folder, standard error into a file there; started
// by `launcher` (such as salloc with its arguments) when one is given.
inline Program StartZeljob(const std::string& job, const std::string& folder,
                           const std::vector<std::string>& extra_env,
                           const std::vector<std::string>& launcher = {}) {
  Program p;
  p.stderr_path = folder + "/stderr.txt";
  std::vector<std::string> args = launcher;
  args.push_back(ZELJOB_TEST_PROGRAM);
  args.push_back(job);
  p.pid = Spawn(std::move(args), folder, extra_env, p.stderr_path);
  return p;
}

inline int WaitExit(const Program& p) {
  int status = 0;
  ::waitpid(p.pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Waits for `ready` for up to `seconds` of time (not of tries: a look may itself be slow on a
// busy machine); the test's own time-out is the hang guard.
template <typename Ready>
inline bool WaitFor(Ready ready, int seconds = 60) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return ready();
}

// The word (up to a blank or line end) after the first `marker` of `text`; empty when none.
inline std::string WordAfter(const std::string& text, const std::string& marker) {
  const std::size_t at = text.find(marker);
  if (at == std::string::npos) return "";
  const std::size_t from = at + marker.size();
  return text.substr(from, text.find_first_of(" \r\n", from) - from);
}

inline std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// From the first progress line, "run <run id> in <run folder>".
inline std::string RunIdOf(const std::string& err) {
  return WordAfter(err, "run TarkJob~").empty() ? "" : "TarkJob~" + WordAfter(err, "run TarkJob~");
}

inline std::string RunFolderOf(const std::string& err) {
  for (const std::string& line : LinesOf(err)) {
    const std::size_t at = line.find(" in ");
    if (line.find(" run TarkJob~") == std::string::npos || at == std::string::npos) continue;
    return line.substr(at + 4, line.rfind('/') + 1 - (at + 4));
  }
  return "";
}

inline std::set<int> StartedLines(const std::string& err) {
  std::set<int> out;
  for (const std::string& line : LinesOf(err)) {
    const std::string nr = WordAfter(line, " line ");
    if (!nr.empty() && line.find(" line " + nr + " started") != std::string::npos)
      out.insert(std::stoi(nr));
  }
  return out;
}

// Job name -> job id of every completed job in the controller's job completion file.
inline std::map<std::string, std::string> CompletedJobs() {
  std::map<std::string, std::string> out;
  for (const std::string& line : LinesOf(test::ReadFile(kSlurmDir + "/jobcomp.txt")))
    out[WordAfter(line, " Name=")] = WordAfter(line, "JobId=");
  return out;
}

// Every "SLURM_JOB_ID n" that the reference tools logged in the run folder, by log file name.
inline std::map<std::string, std::string> LoggedJobIds(const std::string& run_folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::directory_iterator(run_folder)) {
    const std::string id = WordAfter(test::ReadFile(entry.path().string()), "SLURM_JOB_ID ");
    if (!id.empty()) out[entry.path().filename().string()] = id;
  }
  return out;
}

inline void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; !from.empty() && (at = text.find(from, at)) != std::string::npos;
       at += to.size())
    text.replace(at, from.size(), to);
}

struct RunResult {
  int exit = -1;
  std::string err;
  std::string run_id;
  std::string run_folder;  // absolute
  std::vector<std::string> admin;
  std::vector<std::string> user;
};

// The report input lines with the run's id, its folder's time stamp and the scratch folder
// named alike.
inline std::vector<std::string> Normalised(std::vector<std::string> lines, const RunResult& r,
                                           const std::string& scratch) {
  // The run folder's own name: its date and time.
  const std::string folder = r.run_folder.substr(0, r.run_folder.size() - 1);
  const std::string stamp = "/" + folder.substr(folder.rfind('/') + 1) + "/";
  for (std::string& line : lines) {
    ReplaceAll(line, scratch, "X");
    ReplaceAll(line, r.run_id, "RUNID");
    ReplaceAll(line, stamp, "/STAMP/");
    // Why a line failed is told in the platform's words: srun's or the local start's.
    if (line.starts_with("Reason\t: ")) line = "Reason\t: R";
  }
  return lines;
}

// A job file of `lines` whose run folders go below `scratch`/log.
inline std::string WriteJob(const std::string& scratch, const std::vector<LineSpec>& lines) {
  JobDocument doc;
  doc.JobDescription = "Cluster job";
  doc.LogFile = scratch + "/admin.htm";
  doc.UserFile = scratch + "/user.htm";
  doc.LogFileDir = scratch + "/log";
  doc.Table = test::MakeTable(lines);
  fs::create_directories(scratch + "/log");
  const std::string path = scratch + "/job.xml";
  EXPECT_TRUE(Export(doc, path, false));
  return path;
}

// A reference tool line.
inline LineSpec Tool(const char* nr, const char* type, std::string options = "",
                     const char* wait = "") {
  LineSpec l;
  l.nr = nr;
  l.description = std::string("Line ") + nr;
  l.type = type;
  l.options = std::move(options);
  l.wait = wait;
  return l;
}

class ClusterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0)
      GTEST_SKIP() << "the one-node Slurm cluster runs slurmctld and slurmd as root; not root";
    ASSERT_TRUE(test::FileExists(kSlurmConf)) << "the cluster fixture did not start";
  }

  static RunResult Run(const std::string& job, const std::string& folder,
                       const std::vector<std::string>& env,
                       const std::vector<std::string>& launcher = {}) {
    RunResult r;
    Program p = StartZeljob(job, folder, env, launcher);
    r.exit = WaitExit(p);
    r.err = test::ReadFile(p.stderr_path);
    r.run_id = RunIdOf(r.err);
    r.run_folder = RunFolderOf(r.err);
    if (!r.run_folder.empty() && r.run_folder.front() != '/')
      r.run_folder = folder + "/" + r.run_folder;
    r.admin = test::ReadReportInput(r.run_folder + r.run_id + "_RepDef.txt");
    r.user = test::ReadReportInput(r.run_folder + r.run_id + "_UserDef.txt");
    return r;
  }

  static std::vector<std::string> SlurmEnv(const char* executor = "slurm") {
    return {std::string("ZELJOB_EXECUTOR=") + executor, "SLURM_CONF=" + kSlurmConf};
  }
  // salloc of `tasks` CPUs that runs the program inside the allocation.
  static std::vector<std::string> Allocation(int tasks) {
    return {"salloc", "--quiet", "--ntasks=" + std::to_string(tasks), "--job-name=zeljob-alloc"};
  }

  test::TempDir dir_;
  test::LogSocket log_{dir_ / "log.sock"};  // the runs' log entries; set in our environment
};

}  // namespace zeljob::cluster_test
