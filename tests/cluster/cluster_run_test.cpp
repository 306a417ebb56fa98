// Whole runs of the zeljob program with every job line as an srun job or as a step of an
// allocation on the one-node cluster of the test fixture, compared with the same jobs run
// locally: report inputs, exit status, the Slurm job of every line (the controller's job
// completion file), argv, failures of srun itself, a stop by SIGTERM.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include "cluster/cluster_fixture.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;
using namespace cluster_test;
using test::LineSpec;

// The demo job in a copy of its folder layout (it names its files relative to the repository).
std::string DemoJob(const std::string& scratch) {
  const std::string source = ZELJOB_SOURCE_DIR;
  fs::create_directories(scratch + "/examples");
  fs::create_directories(scratch + "/out/demo/log");
  fs::create_directories(scratch + "/out/demo/drop");
  fs::copy_file(source + "/examples/user_batch_step.sh", scratch + "/examples/user_batch_step.sh");
  for (const char* f : {"customers_1.dat", "orders_1.dat", "orders_2.dat"})
    test::WriteFile(scratch + "/out/demo/drop/" + f, "extracted rows\n");
  for (const char* f : {"customers_1.dat", "orders_1.dat"})
    fs::last_write_time(scratch + "/out/demo/drop/" + f,
                        fs::file_time_type::clock::now() - std::chrono::hours(48));
  return source + "/examples/nightly_extraction.xml";
}

// Waits, a retry, a skip, a failed start, argv with blanks and shell characters, a time limit,
// and a stop on error that leaves line 80 unrun.
std::string RulesJob(const std::string& scratch) {
  const std::string argv_script = scratch + "/argv.sh";
  test::WriteFile(argv_script,
                  "#!/bin/sh\nout=$1; shift\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > "
                  "\"$out\"\n",
                  true);
  LineSpec load = Tool("10", "Stage Loader", "-sleep 200", "");
  LineSpec refresh = Tool("20", "Refresh Aggregates",
                          "-sleep 100 -failuntil 2 -counter \"" + scratch + "/counter.txt\"", "10");
  refresh.repeat_on_error = "20";
  LineSpec verify = Tool("30", "Verify Quality", "-outcome failure", "20");
  verify.skip_on_error = "40";
  LineSpec purge = Tool("40", "Hierarchy Purge", "", "30");
  LineSpec missing;
  missing.nr = "50";
  missing.description = "Missing program";
  missing.own_batch_file = scratch + "/no such program";
  missing.int_log_file = scratch + "/missing.log";
  missing.wait = "10";
  LineSpec args;
  args.nr = "60";
  args.description = "Argument check";
  args.own_batch_file = argv_script;
  args.options =
      "\"" + scratch + "/argv.txt\" \"a b\" $(touch " + scratch + "/pwned) ; 'q' \\\"x -- *";
  LineSpec slow;
  slow.nr = "90";
  slow.description = "Past its time limit";
  slow.own_batch_file = "/bin/sleep";
  slow.options = "60";
  slow.time_limit = "2";
  LineSpec halvex = Tool("70", "Halvex 2.1 User Extraction", "-outcome failure", "30,40,50,60,90");
  halvex.stop_on_error = "true";
  LineSpec after = Tool("80", "Stage Loader", "", "70");
  return WriteJob(scratch, {load, refresh, verify, purge, missing, args, slow, halvex, after});
}

// The three modes give one run: the same exit status and report inputs, locally, with every line
// a Slurm job of its own, and with every line a step of the allocation the program runs in.
TEST_F(ClusterTest, JobsGiveTheSameReportInputsInEveryMode) {
  struct Job {
    const char* name;
    std::string (*make)(const std::string& scratch);
    int exit;
    const char* said;  // on the progress lines of every mode
  } jobs_to_run[] = {{"demo job", DemoJob, 0, "line 30 finished OK"},
                     {"rules job", RulesJob, 2, "line 90: time limit of 2 s reached"}};
  struct Mode {
    const char* executor;
    std::vector<std::string> launcher;
  } modes[] = {{"slurm", {}}, {"slurm-steps", Allocation(3)}};
  for (const Job& c : jobs_to_run) {
    SCOPED_TRACE(c.name);
    const std::string local_dir = dir_ / (std::string(c.name) + " local");
    fs::create_directories(local_dir);
    const RunResult local = Run(c.make(local_dir), local_dir, {"ZELJOB_EXECUTOR=local"});
    EXPECT_EQ(local.exit, c.exit) << local.err;
    EXPECT_NE(local.err.find("executor local"), std::string::npos) << local.err;
    EXPECT_NE(local.err.find(c.said), std::string::npos) << local.err;
    EXPECT_TRUE(LoggedJobIds(local.run_folder).empty());
    for (const Mode& mode : modes) {
      SCOPED_TRACE(mode.executor);
      const std::string slurm_dir = dir_ / (std::string(c.name) + " " + mode.executor);
      fs::create_directories(slurm_dir);
      const RunResult slurm =
          Run(c.make(slurm_dir), slurm_dir, SlurmEnv(mode.executor), mode.launcher);
      EXPECT_EQ(slurm.exit, c.exit) << slurm.err;
      EXPECT_NE(slurm.err.find(std::string("executor ") + mode.executor + ":"), std::string::npos)
          << slurm.err;
      EXPECT_NE(slurm.err.find(c.said), std::string::npos) << slurm.err;
      ASSERT_FALSE(slurm.admin.empty()) << slurm.err;
      EXPECT_EQ(Normalised(slurm.admin, slurm, slurm_dir),
                Normalised(local.admin, local, local_dir));
      EXPECT_EQ(slurm.user, local.user);

      // Every reference tool that ran saw its Slurm job's id.
      const auto logged = LoggedJobIds(slurm.run_folder);
      EXPECT_FALSE(logged.empty());
      for (const auto& entry : fs::directory_iterator(slurm.run_folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find("_Log") != std::string::npos) {
          EXPECT_EQ(logged.count(name), 1u) << name;
        }
      }
      std::set<std::string> logged_ids;
      for (const auto& [log, id] : logged) logged_ids.insert(id);
      const std::set<int> started = StartedLines(slurm.err);
      EXPECT_FALSE(started.empty());
      if (!mode.launcher.empty()) {
        // Steps: all of one job, and no line a job of its own.
        EXPECT_EQ(logged_ids.size(), 1u);
        const auto completed = CompletedJobs();
        for (int nr : started)
          EXPECT_EQ(completed.count(slurm.run_id + "_" + std::to_string(nr)), 0u) << nr;
        continue;
      }
      // Every line that started ran as a Slurm job of its own, named <run id>_<number>.
      std::map<std::string, std::string> jobs;
      EXPECT_TRUE(WaitFor([&] {
        jobs = CompletedJobs();
        for (int nr : started)
          if (!jobs.count(slurm.run_id + "_" + std::to_string(nr))) return false;
        return true;
      })) << slurm.err;
      std::set<std::string> ids_of_run;
      for (int nr : started) ids_of_run.insert(jobs[slurm.run_id + "_" + std::to_string(nr)]);
      EXPECT_EQ(ids_of_run.size(), started.size());  // one job per line, none shared
      for (const std::string& id : logged_ids) EXPECT_TRUE(ids_of_run.count(id)) << id;
    }
  }
}

TEST_F(ClusterTest, ArgvReachesTheProgramExactlyAndNoShellRuns) {
  const std::string local_dir = dir_ / "local";
  const std::string slurm_dir = dir_ / "slurm";
  fs::create_directories(local_dir);
  fs::create_directories(slurm_dir);
  Run(RulesJob(local_dir), local_dir, {"ZELJOB_EXECUTOR=local"});
  Run(RulesJob(slurm_dir), slurm_dir, SlurmEnv());
  std::string local_argv = test::ReadFile(local_dir + "/argv.txt");
  std::string slurm_argv = test::ReadFile(slurm_dir + "/argv.txt");
  ASSERT_FALSE(local_argv.empty());
  for (std::size_t at; (at = local_argv.find(local_dir)) != std::string::npos;)
    local_argv.replace(at, local_dir.size(), "X");
  for (std::size_t at; (at = slurm_argv.find(slurm_dir)) != std::string::npos;)
    slurm_argv.replace(at, slurm_dir.size(), "X");
  EXPECT_EQ(slurm_argv, "[a b]\n[$(touch]\n[X/pwned)]\n[;]\n['q']\n[\"x]\n[--]\n[*]\n");
  EXPECT_EQ(slurm_argv, local_argv);
  EXPECT_FALSE(test::FileExists(slurm_dir + "/pwned"));
  // The program that does not exist: srun's reason is the line's log, so its block shows it.
  EXPECT_NE(test::ReadFile(slurm_dir + "/missing.log").find("srun"), std::string::npos);
}

// A free loopback port, for a controller address where nothing listens.
int UnusedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

TEST_F(ClusterTest, LinesThatSrunCannotSubmitFailWithTheReasonAndTheRunEnds) {
  // The cluster's configuration with the controller moved to a port where nothing listens.
  // srun tries to connect once a second for MessageTimeout seconds before it gives up: 2 s
  // instead of the cluster's 10 s give the same failure without sitting out the tries.
  const std::string down_conf = dir_ / "down.conf";
  std::string conf;
  for (const std::string& line : LinesOf(test::ReadFile(kSlurmConf))) {
    if (line.starts_with("SlurmctldPort="))
      conf += "SlurmctldPort=" + std::to_string(UnusedPort()) + "\n";
    else if (line.starts_with("MessageTimeout="))
      conf += "MessageTimeout=2\n";
    else
      conf += line + "\n";
  }
  test::WriteFile(down_conf, conf);
  const std::string registry = dir_ / "registry.reg";
  test::WriteFile(registry, test::ReadFile(ZELJOB_TEST_REGISTRY) +
                                "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Cluster]\n"
                                "\"Executor\"=\"slurm\"\n"
                                "\"SrunArguments\"=\"--partition=nosuch\"\n");
  struct Case {
    const char* name;
    std::vector<std::string> env;
    const char* reason;
  } cases[] = {
      {"controller down",
       {"ZELJOB_EXECUTOR=slurm", "SLURM_CONF=" + down_conf},
       "Unable to contact slurm controller"},
      {"bad partition from the registry",
       {"ZELJOB_REGISTRY=" + registry, "SLURM_CONF=" + kSlurmConf},
       "invalid partition"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string scratch = dir_ / c.name;
    fs::create_directories(scratch);
    LineSpec a = Tool("10", "Stage Loader");
    LineSpec b = Tool("20", "Refresh Aggregates");
    LineSpec follower = Tool("30", "Verify Quality", "", "10,20");
    const RunResult r = Run(WriteJob(scratch, {a, b, follower}), scratch, c.env);
    EXPECT_EQ(r.exit, 1) << r.err;
    for (const char* nr : {"10", "20", "30"})
      EXPECT_NE(r.err.find(std::string("line ") + nr + " finished FAILED"), std::string::npos)
          << r.err;
    int failed_blocks = 0;
    for (const std::string& line : r.admin) failed_blocks += line.ends_with("  :  FAILED");
    EXPECT_EQ(failed_blocks, 3);
    for (const auto& entry : fs::directory_iterator(r.run_folder)) {
      const std::string name = entry.path().filename().string();
      if (name.find("_Log") == std::string::npos) continue;
      EXPECT_NE(test::ReadFile(entry.path().string()).find(c.reason), std::string::npos) << name;
    }
  }
}

TEST_F(ClusterTest, SigtermEndsTheRunAndLeavesRunningStepsAlone) {
  LineSpec slow = Tool("10", "Stage Loader", "-sleep 3000");
  LineSpec follower = Tool("20", "Stage Loader", "", "10");
  const std::string job = WriteJob(dir_.path().string(), {slow, follower});
  Program p = StartZeljob(job, dir_.path().string(), SlurmEnv());
  std::string status_file;
  ASSERT_TRUE(WaitFor([&] {
    const std::string folder = RunFolderOf(test::ReadFile(p.stderr_path));
    if (folder.empty()) return false;
    status_file = test::FindInFolder(folder, "10StageLoad_Stat.txt");
    return !status_file.empty() && test::ReadFile(status_file).starts_with("running");
  })) << test::ReadFile(p.stderr_path);
  ::kill(p.pid, SIGTERM);
  EXPECT_EQ(WaitExit(p), 2);
  const std::string err = test::ReadFile(p.stderr_path);
  EXPECT_NE(err.find("run stopped: stopped by SIGTERM"), std::string::npos) << err;
  EXPECT_EQ(err.find("line 20 started"), std::string::npos) << err;
  // The step goes on to its end on the cluster.
  EXPECT_TRUE(WaitFor([&] { return test::ReadFile(status_file).starts_with("ok"); }));
  const std::string run_id = RunIdOf(err);
  EXPECT_TRUE(WaitFor([&] { return CompletedJobs().count(run_id + "_10") == 1; }));
}

// Every regular file below `folder` (but `except`) that holds `text`.
std::vector<std::string> FilesHolding(const std::string& folder, const std::string& text,
                                      const std::string& except = "") {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string path = entry.path().string();
    if (!entry.is_regular_file() || (!except.empty() && path.starts_with(except))) continue;
    if (test::ReadFile(path).find(text) != std::string::npos) found.push_back(path);
  }
  return found;
}

// The values go in the step's environment to our helper on the node, which puts them into the
// program's argv: none is on srun's command line, in the cluster's records and logs, or in the
// program's environment.
TEST_F(ClusterTest, SecretsReachTheStepsArgvButNotTheCluster) {
  const std::string value = "Qm7-CLUSTER-secret-value";
  const std::string creds = dir_ / "credentials";
  fs::create_directories(creds);
  ::chmod(creds.c_str(), 0700);
  test::WriteFile(creds + "/db", value + "\n");
  ::chmod((creds + "/db").c_str(), 0600);
  const std::string scratch = dir_ / "run";
  fs::create_directories(scratch);
  const std::string check = scratch + "/check.sh";
  test::WriteFile(check,
                  "#!/bin/sh\n"
                  "v=$(cat \"$CREDENTIALS_DIRECTORY/db\")\n"
                  "if [ \"$2\" = \"-p=$v\" ] && [ \"$ZELJOB_SECRET_ARGUMENTS\" = 2 ] &&\n"
                  "   ! env | grep -q ZELJOB_SECRET_VALUE_; then echo ok > \"$1\"\n"
                  "else echo failure > \"$1\"; fi\n",
                  true);
  LineSpec user;
  user.nr = "20";
  user.description = "Own program";
  user.own_batch_file = check;
  user.int_err_file = scratch + "/status20.txt";
  user.options = "\"" + user.int_err_file + "\" -p=${secret:db}";
  const std::string job =
      WriteJob(scratch, {Tool("10", "Stage Loader", "-account ${secret:db}"), user,
                         Tool("30", "Stage Loader", "-account ${secret:absent}")});
  std::vector<std::string> env = SlurmEnv();
  env.push_back("CREDENTIALS_DIRECTORY=" + creds);
  const RunResult r = Run(job, scratch, env);
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_NE(r.err.find("line 10 finished OK"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("line 20 finished OK"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("line 30 FAILED to start (its program cannot be started: the secret "
                       "\"absent\" is in neither"),
            std::string::npos)
      << r.err;
  const std::string loader =
      test::ReadFile(test::FindInFolder(r.run_folder, "10StageLoad_Log.txt"));
  EXPECT_NE(loader.find("job option accepted: -account ******"), std::string::npos) << loader;
  EXPECT_TRUE(WaitFor([&] { return CompletedJobs().count(r.run_id + "_20") == 1; }));
  EXPECT_EQ(FilesHolding(dir_.path().string(), value, creds + "/"), std::vector<std::string>{});
  EXPECT_EQ(FilesHolding(kSlurmDir, value), std::vector<std::string>{});
}

}  // namespace
}  // namespace zeljob
