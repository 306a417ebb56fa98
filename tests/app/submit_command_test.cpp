// `zeljob --submit` as the real program with an sbatch of the test's own on PATH: the script it
// writes beside the job's run folders (created new, mode 0700, never through a link), the
// sbatch call with the installation's SbatchArguments, and the script run by a shell as Slurm
// would run it, on a job whose file, folder and program paths hold quotes, $(...), backquotes,
// blanks and a line break.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/run_job.h"
#include "engine/run_record.h"
#include "support/command_line_fixture.h"
#include "util/local_time.h"

extern char** environ;

namespace zeljob {
namespace {

namespace fs = std::filesystem;

// A name that a shell would take apart in every way it can.
const std::string kOdd = "it's \"odd\" $(touch PWNED) `touch PWNED` ; x\nsecond line";

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class SubmitCommandTest : public CommandLineTest {
 protected:
  void SetUp() override {
    CommandLineTest::SetUp();
    odd_ = dir_ / kOdd;
    fs::create_directories(odd_ + "/log");
    fs::create_directories(dir_ / "bin");
    // Answers as sbatch --parsable does; its argv one per line, the script it was given kept.
    Sbatch("printf '[%s]\\n' \"$@\" > '" + (dir_ / "sbatch_args.txt") + "'\n" +
           "for last; do :; done\ncp \"$last\" '" + (dir_ / "submitted.sh") + "'\n" +
           "echo 4711\n");
    registry_ = odd_ + "/registry.reg";
    // The tools folder of this copy is one the run cannot use: its reports name it, which shows
    // that the run read this very registry file.
    test::WriteFile(registry_,
                    "Windows Registry Editor Version 5.00\n\n"
                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Varo\\VaroNexa\\Version Info]\n"
                    "\"Current Version\"=\"0.1.0\"\n\n"
                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Varo\\VaroNexa\\0.1.0\\Install Info]\n"
                    "\"Nexa_utils_path\"=\"" +
                        (dir_ / "tools marker") +
                        "/\"\n\n"
                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Cluster]\n"
                        "\"SbatchArguments\"=\"--partition=etl \\\"--comment=a b\\\"\"\n");
  }

  void Sbatch(const std::string& body) {
    test::WriteFile(dir_ / "bin/sbatch", "#!/bin/sh\n" + body, true);
  }

  // A job of one line whose run folders go into "log" of the folder it is run in.
  std::string OddJob() {
    JobDocument doc;
    doc.JobDescription = "Submitted job";
    doc.LogFile = "admin.htm";
    doc.UserFile = "user.htm";
    doc.LogFileDir = "log";
    doc.Table = test::MakeTable({Step("10", "0", "ok")});
    const std::string path = odd_ + "/" + kOdd + ".xml";
    EXPECT_TRUE(Export(doc, path, false));
    return path;
  }

  struct Submitted {
    int status;
    std::string out, err;
  };
  // `zeljob --submit <job>` in `folder`, sbatch found in dir_/bin (or `path`).
  Submitted Submit(const std::string& job, const std::string& folder,
                   const std::string& path = "") {
    const std::string out = dir_ / "submit.out";
    const std::string search = path.empty() ? (dir_ / "bin") + ":/usr/bin:/bin" : path;
    Program p = StartZeljob(
        {"--submit", job}, dir_, {"ZELJOB_REGISTRY=" + registry_, "PATH=" + search}, [out, folder] {
          const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
          if (fd >= 0) ::dup2(fd, STDOUT_FILENO);
          if (::chdir(folder.c_str()) != 0) ::_exit(126);
        });
    const int status = WaitExit(p);
    return {status, test::ReadFile(out), test::ReadFile(p.stderr_path)};
  }

  // The files in the job's log folder whose names end in `suffix`.
  std::vector<std::string> InLog(const std::string& suffix) const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(odd_ + "/log"))
      if (e.path().filename().string().ends_with(suffix)) out.push_back(e.path().string());
    return out;
  }

  std::string odd_;
  std::string registry_;
};

TEST_F(SubmitCommandTest, WritesAScriptThatRunsThisJobHereAndSubmitsIt) {
  const std::string job = OddJob();
  const Submitted s = Submit(job, odd_);
  ASSERT_EQ(s.status, 0) << s.err;
  const std::vector<std::string> scripts = InLog("_sbatch.sh");
  ASSERT_EQ(scripts.size(), 1u);
  const std::string script = scripts.front();
  const std::string name = fs::path(script).filename().string();
  // Which job and when: the job file's name (its odd characters made plain) and the time.
  EXPECT_TRUE(name.starts_with("it_s__odd___")) << name;
  EXPECT_NE(name.find("_" + RunFolderStamp(LocalTimeNow()).substr(0, 8) + "_"), std::string::npos);
  // The line break of the folder's name is written as \n: the answer stays one line.
  std::string shown = odd_;
  shown.replace(shown.find('\n'), 1, "\\n");
  EXPECT_EQ(s.out, "submitted as Slurm job 4711: " + shown + "/log/" + name + "\n");
  struct stat st {};
  ASSERT_EQ(::lstat(script.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(test::ReadFile(dir_ / "submitted.sh"), test::ReadFile(script));

  // sbatch's own options, then the installation's SbatchArguments split like options, then the
  // script.
  const std::string stem = script.substr(0, script.size() - 3);
  const std::vector<std::string> args = LinesOf(test::ReadFile(dir_ / "sbatch_args.txt"));
  const std::string joined = test::ReadFile(dir_ / "sbatch_args.txt");
  EXPECT_EQ(joined, "[--parsable]\n[--job-name=" + name.substr(0, name.size() - 3) +
                        "]\n[--output=" + stem + "_%j.out]\n[--partition=etl]\n[--comment=a b]\n[" +
                        script + "]\n");

  // The script as Slurm runs it: a shell in some other folder, with the program's own
  // environment. It runs this program on this job file, in the folder of the submission, with
  // the registry file the submission used; nothing of the names runs.
  const std::string out = dir_ / "script.err";
  pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, STDERR_FILENO);
    if (::chdir("/") != 0) ::_exit(126);
    ::unsetenv("ZELJOB_REGISTRY");
    ::unsetenv("ZELJOB_EXECUTOR");
    ::setenv("ZELJOB_EVENTLOG_SOCKET", (dir_ / "log.sock").c_str(), 1);
    ::execl("/bin/sh", "sh", script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  const std::string err = test::ReadFile(out);
  // Outside an allocation the steps executor refuses the run, before any line starts.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << err;
  EXPECT_NE(err.find("slurm-steps"), std::string::npos) << err;
  EXPECT_NE(err.find("tools marker"), std::string::npos) << err;
  const std::vector<std::string> records = [&] {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(odd_ + "/log"))
      if (e.path().filename().string().ends_with("_Run.json")) found.push_back(e.path().string());
    return found;
  }();
  ASSERT_EQ(records.size(), 1u) << err;
  RunRecord record;
  std::string why;
  ASSERT_TRUE(ReadRunRecord(records.front(), record, why)) << why;
  EXPECT_EQ(record.job_file, job);
  for (const auto& e : fs::recursive_directory_iterator(dir_.path()))
    EXPECT_NE(e.path().filename().string(), "PWNED") << e.path();
  log_.Drain();
}

TEST_F(SubmitCommandTest, ANameTakenByALinkIsPassedOverAndTheLinkNotFollowed) {
  const std::string job = OddJob();
  // The script's names of this second and the next few, each a link to a file elsewhere.
  const std::string target = dir_ / "target.sh";
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  for (int ahead = 0; ahead < 5; ++ahead) {
    std::tm t = LocalTime(now + ahead);
    const std::string link = odd_ +
                             "/log/it_s__odd____touch_PWNED___touch_PWNED____x_second_line.xml_" +
                             RunFolderStamp(t) + "_sbatch.sh";
    fs::create_symlink(target, link);
  }
  const Submitted s = Submit(job, odd_);
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_FALSE(test::FileExists(target));
  const std::vector<std::string> scripts = InLog("_sbatch_2.sh");
  ASSERT_EQ(scripts.size(), 1u) << s.out;
  struct stat st {};
  ASSERT_EQ(::lstat(scripts.front().c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(SubmitCommandTest, WhatIsNotSubmittedSaysWhyAndLeavesNoScript) {
  const std::string job = OddJob();
  struct Case {
    const char* name;
    std::string sbatch;  // its body; empty: no sbatch on PATH
    int status;
    std::vector<std::string> said;
  } cases[] = {
      {"no sbatch", "", 2, {"the job was not submitted: sbatch cannot be started: No such file"}},
      {"refused for a limit",
       "echo 'sbatch: error: AssocMaxSubmitJobLimit' >&2\n"
       "echo \"sbatch: error: Batch job submission failed: Job violates accounting/QOS policy "
       "(job submit limit, user's size and/or time limits)\" >&2\nexit 1\n",
       2,
       {"the job was not submitted: sbatch: error: AssocMaxSubmitJobLimit; sbatch: error: Batch "
        "job submission failed: Job violates accounting/QOS policy"}},
      {"ended without a word", "exit 1\n", 2, {"sbatch: it ended with exit status 1"}},
      {"no job id",
       "echo 'sbatch: warning: something'\n",
       2,
       {"sbatch gave no job id: sbatch: warning: something"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path;
    if (c.sbatch.empty())
      path = dir_ / "empty";
    else
      Sbatch(c.sbatch);
    const Submitted s = Submit(job, odd_, path);
    EXPECT_EQ(s.status, c.status) << s.err;
    EXPECT_EQ(s.out, "");
    for (const std::string& text : c.said) EXPECT_NE(s.err.find(text), std::string::npos) << s.err;
    EXPECT_TRUE(InLog(".sh").empty());
  }
}

TEST_F(SubmitCommandTest, AJobThatCannotBeLoadedOrWrittenBesideIsRefused) {
  // No job file: as for a run.
  Submitted s = Submit(dir_ / "missing.xml", odd_);
  EXPECT_EQ(s.status, 3) << s.err;
  // No log file directory where the job names it: no script, nothing submitted.
  const std::string job = OddJob();
  fs::remove_all(odd_ + "/log");
  s = Submit(job, odd_);
  EXPECT_EQ(s.status, 2) << s.err;
  EXPECT_NE(s.err.find("its sbatch script cannot be written"), std::string::npos) << s.err;
  EXPECT_FALSE(test::FileExists(dir_ / "sbatch_args.txt"));
}

}  // namespace
}  // namespace zeljob
