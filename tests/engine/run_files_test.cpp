// The run's own files: its folder in a log file directory that others may write to, files
// created only where and as the run means to, the fallback when the folder cannot take the
// report inputs, reports that could not be made, and a stop during the report step. Real runs of
// the zeljob program; the attacks come from a separate unprivileged user.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "engine/new_file.h"
#include "engine/run_folder.h"
#include "engine/run_job.h"
#include "jobfile/job_file.h"
#include "model/job_document.h"
#include "support/engine_test_support.h"
#include "support/other_user.h"
#include "support/wait_for.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;
using test::LineSpec;

std::string Stamp(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return RunFolderStamp(local);
}

// The next whole second that is at least `lead_ms` away; sleeps until 50 ms into it on Enter.
struct NextSecond {
  std::time_t second;
  explicit NextSecond(int lead_ms) {
    using namespace std::chrono;
    second = system_clock::to_time_t(system_clock::now() + milliseconds(lead_ms)) + 1;
  }
  void Enter() const {
    std::this_thread::sleep_until(std::chrono::system_clock::from_time_t(second) +
                                  std::chrono::milliseconds(50));
  }
};

std::size_t Entries(const std::string& folder) {
  std::error_code ec;
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder, ec), fs::directory_iterator()));
}

class RunFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    step_ = test::WriteStepScript(dir_);
    fs::create_directory(dir_ / "log");
    fs::create_directory(dir_ / "tmp");
  }

  std::string WriteJob(const std::string& log_dir, const std::string& admin_report,
                       const std::string& user_report) {
    JobDocument doc;
    doc.JobDescription = "Shared folder job";
    doc.LogFile = admin_report;
    doc.UserFile = user_report;
    doc.LogFileDir = log_dir;
    LineSpec l;
    l.nr = "10";
    l.own_batch_file = step_;
    l.int_err_file = dir_ / "status10.txt";
    l.options = (dir_ / "trace.txt") + " 10 0 " + l.int_err_file + " ok";
    doc.Table = test::MakeTable({l});
    const std::string path = dir_ / "job.xml";
    EXPECT_TRUE(Export(doc, path, false));
    return path;
  }
  std::string WriteJob(const std::string& log_dir) {
    return WriteJob(log_dir, dir_ / "admin.htm", dir_ / "user.htm");
  }

  // Runs the job as root would, with a private temporary folder to look into afterwards.
  int Run(const std::string& job, const std::vector<std::string>& env = {}) {
    std::vector<std::string> all = {"TMPDIR=" + (dir_ / "tmp")};
    all.insert(all.end(), env.begin(), env.end());
    const test::Program p = test::StartZeljob({job}, dir_, all);
    const int status = test::WaitExit(p);
    err_ = test::ReadFile(p.stderr_path);
    return status;
  }

  test::TempDir dir_;
  test::LogSocket log_{dir_ / "log.sock"};
  std::string step_;
  std::string err_;
};

TEST(RunFolder, UsedOnlyWhenItIsTheRunsOwn) {
  test::TempDir dir;
  fs::create_directory(dir / "own");
  fs::create_directory(dir / "group");
  chmod((dir / "group").c_str(), 0775);
  fs::create_directory(dir / "world");
  chmod((dir / "world").c_str(), 0777);
  fs::create_directory_symlink(dir / "own", dir / "link");
  test::WriteFile(dir / "file", "");
  struct Case {
    std::string path;
    RunFolder::State state;
    std::string why;  // the end of the reason
  } cases[] = {
      {dir / "new/", RunFolder::State::kUsable, ""},
      {dir / "own/", RunFolder::State::kUsable, ""},  // two runs in one second
      {dir / "group/", RunFolder::State::kUnsafe, "cannot be used: others may write to it"},
      {dir / "world/", RunFolder::State::kUnsafe, "cannot be used: others may write to it"},
      {dir / "link/", RunFolder::State::kUnsafe, "cannot be used: it is a symbolic link"},
      {dir / "file/", RunFolder::State::kUnsafe, "cannot be used: it is no folder"},
      {dir / "missing/run/", RunFolder::State::kNotCreated,
       "cannot be created: No such file or directory"},
  };
  for (const Case& c : cases) {
    RunFolder folder;
    EXPECT_EQ(folder.Open(c.path), c.state) << c.path;
    EXPECT_EQ(folder.fd() >= 0, c.state == RunFolder::State::kUsable) << c.path;
    EXPECT_TRUE(folder.reason().ends_with(c.why)) << folder.reason();
    if (!c.why.empty()) {
      EXPECT_TRUE(folder.reason().starts_with("the run folder \"" + c.path + "\""));
    }
  }
  struct stat st {};
  ASSERT_EQ(stat((dir / "new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0022, 0u);  // never writable by others, whatever the umask
}

TEST(RunFolder, FilesAreCreatedNewAndNeverThroughALink) {
  test::TempDir dir;
  test::WriteFile(dir / "victim", "precious");
  RunFolder folder;
  ASSERT_EQ(folder.Open(dir / "run/"), RunFolder::State::kUsable);
  fs::create_symlink(dir / "victim", dir / "run/link.txt");
  fs::create_symlink(dir / "nowhere", dir / "run/dangling.txt");
  test::WriteFile(dir / "run/old.txt", "old");
  struct Case {
    std::string name;
    bool written;
  } cases[] = {{"link.txt", false}, {"dangling.txt", false}, {"old.txt", false}, {"new.txt", true}};
  for (const Case& c : cases) {
    std::string reason;
    EXPECT_EQ(WriteNewFileAt(folder.fd(), c.name, "text", kRunFileMode, reason), c.written)
        << c.name;
    if (!c.written) {
      EXPECT_EQ(reason, c.name + ": File exists");
    }
  }
  EXPECT_EQ(test::ReadFile(dir / "victim"), "precious");
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_EQ(test::ReadFile(dir / "run/old.txt"), "old");
  EXPECT_EQ(test::ReadFile(dir / "run/new.txt"), "text");
}

// As root, with a log file directory of mode 1777 that an unprivileged user prepares.
class SharedLogFolderTest : public RunFilesTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "the attacks need root for the run and another user";
    ASSERT_TRUE(intruder_.ok()) << "no free user id";
    RunFilesTest::SetUp();
    chmod(dir_.path().c_str(), 0755);
    shared_ = dir_ / "shared";
    fs::create_directory(shared_);
    chmod(shared_.c_str(), 01777);
    // A root-only file that a run must never touch.
    fs::create_directory(dir_ / "secret");
    chmod((dir_ / "secret").c_str(), 0700);
    victim_ = dir_ / "secret/victim.txt";
    test::WriteFile(victim_, "root only\n");
    chmod(victim_.c_str(), 0600);
  }
  void ExpectVictimUntouched() {
    EXPECT_EQ(test::ReadFile(victim_), "root only\n");
    struct stat st {};
    ASSERT_EQ(stat(victim_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }
  // The run was refused for `why` with exit 2 and event 8101, no line ran, and the reports
  // were still made from private copies, which are gone again.
  void ExpectRejected(const std::string& run_folder, const std::string& why) {
    EXPECT_NE(err_.find("The job cannot be run: the run folder \"" + run_folder +
                        "\" cannot be used: " + why),
              std::string::npos)
        << err_;
    EXPECT_FALSE(test::FileExists(dir_ / "trace.txt"));  // no line ran
    const auto entries = log_.Drain();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].find("[EventID 8101]"), std::string::npos) << entries[0];
    const std::string user = test::ReadFile(dir_ / "user.htm");
    EXPECT_NE(user.find("Finished with fatal error"), std::string::npos);
    EXPECT_NE(user.find("The run folder could not be used"), std::string::npos);
    EXPECT_NE(test::ReadFile(dir_ / "admin.htm").find(why), std::string::npos);
    EXPECT_EQ(Entries(dir_ / "tmp"), 0u);
    ExpectVictimUntouched();
  }

  test::OtherUser intruder_;
  std::string shared_, victim_;
};

TEST_F(SharedLogFolderTest, PreparedStampFolderFullOfLinksIsNotUsed) {
  // Every run id's administrators' input linked to the victim, in the folder of the second
  // in which the run will start.
  const std::string stage = shared_ + "/stage";
  ASSERT_EQ(intruder_.Do([&] {
    if (mkdir(stage.c_str(), 0777) != 0) return 1;
    chmod(stage.c_str(), 0777);
    for (int id = 0; id <= 99998; ++id) {
      const std::string name = stage + "/TarkJob~" + std::to_string(id) + "_RepDef.txt";
      if (symlink(victim_.c_str(), name.c_str()) != 0) return 2;
    }
    return 0;
  }),
            0);
  const std::string job = WriteJob(shared_);
  // On a loaded machine the run may start a second late, in a folder of its own: then the
  // prepared folder moves on to a later second and the run is tried again.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  std::string prepared = stage, run_folder;
  for (;;) {
    const NextSecond at(300);
    const std::string target = shared_ + "/" + Stamp(at.second);
    ASSERT_EQ(intruder_.Do([&] { return rename(prepared.c_str(), target.c_str()); }), 0);
    prepared = target;
    run_folder = target + "/";
    at.Enter();
    const int status = Run(job);
    if (err_.find(" in " + run_folder) != std::string::npos) {
      EXPECT_EQ(status, 2);
      break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the run missed its second\n" << err_;
    for (const char* made :
         {"trace.txt", "trace.txt.10.count", "status10.txt", "admin.htm", "user.htm"})
      fs::remove(dir_ / made);
    log_.Drain();
  }
  ExpectRejected(run_folder, "it belongs to user id " + std::to_string(intruder_.uid()) +
                                 ", not to the user of the run");
  EXPECT_EQ(Entries(run_folder), 99999u);  // nothing of the run went in
}

// The administrators' report in the shared folder, where the other user has made its name a
// link to a root-only file: that report is not made, and says why; a link of the run's own user
// is followed as before.
TEST_F(SharedLogFolderTest, ReportThroughALinkOfAnotherUserIsNotMade) {
  const std::string planted = shared_ + "/admin.htm";
  ASSERT_EQ(intruder_.Do([&] { return symlink(victim_.c_str(), planted.c_str()) == 0 ? 0 : 1; }),
            0);
  EXPECT_EQ(Run(WriteJob(dir_ / "log", planted, dir_ / "user.htm")), 1);
  EXPECT_NE(err_.find("administrators' report NOT made: " + planted + ": "), std::string::npos)
      << err_;
  EXPECT_NE(err_.find("RepBuilder.exe: cannot write the report \"" + planted + "\": " + planted +
                      " is a link another user could have made"),
            std::string::npos)
      << err_;
  EXPECT_NE(err_.find("end users' report: " + (dir_ / "user.htm")), std::string::npos) << err_;
  ExpectVictimUntouched();

  fs::create_directory(dir_ / "served");
  const std::string own = shared_ + "/own.htm";
  fs::create_symlink(dir_ / "served/admin.htm", own);
  EXPECT_EQ(Run(WriteJob(dir_ / "log", own, dir_ / "user.htm")), 0) << err_;
  EXPECT_TRUE(fs::is_symlink(own));
  EXPECT_NE(test::ReadFile(dir_ / "served/admin.htm").find("Shared folder job"), std::string::npos);
}

TEST_F(SharedLogFolderTest, RunFolderTakenInAdvanceIsNotUsed) {
  const std::string target = shared_ + "/elsewhere";
  ASSERT_EQ(intruder_.Do([&] { return mkdir(target.c_str(), 0777) == 0 ? 0 : 1; }), 0);
  chmod(target.c_str(), 0777);
  struct Case {
    const char* what;
    std::function<int(const std::string&)> prepare;  // as the intruder
    std::string why;
  } cases[] = {
      {"a link to the intruder's folder",
       [&](const std::string& p) { return symlink(target.c_str(), p.c_str()); },
       "it is a symbolic link"},
      {"a link to a folder of root's",
       [&](const std::string& p) { return symlink((dir_ / "log").c_str(), p.c_str()); },
       "it is a symbolic link"},
      {"a world-writable folder of the intruder's",
       [&](const std::string& p) {
         return mkdir(p.c_str(), 0777) == 0 ? chmod(p.c_str(), 0777) : 1;
       },
       "it belongs to user id " + std::to_string(intruder_.uid()) + ", not to the user of the run"},
      {"a FIFO", [&](const std::string& p) { return mkfifo(p.c_str(), 0666); }, "it is no folder"},
  };
  const std::string job = WriteJob(shared_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // On a loaded machine the run may start a second late, in a folder of its own: then the
    // trap is laid again for a later second and the run tried again.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::string stamp;
    for (;;) {
      const NextSecond at(100);
      stamp = shared_ + "/" + Stamp(at.second);
      ASSERT_EQ(intruder_.Do([&] { return c.prepare(stamp); }), 0);
      at.Enter();
      const int status = Run(job);
      if (err_.find(" in " + stamp + "/") != std::string::npos) {
        EXPECT_EQ(status, 2);
        break;
      }
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the run missed its second\n"
                                                            << err_;
      fs::remove(stamp);
      for (const char* made :
           {"trace.txt", "trace.txt.10.count", "status10.txt", "admin.htm", "user.htm"})
        fs::remove(dir_ / made);
      log_.Drain();
    }
    ExpectRejected(stamp + "/", c.why);
    EXPECT_EQ(Entries(target), 0u);
    EXPECT_EQ(Entries(dir_ / "log"), 0u);
  }
}

// The generator on inputs and logs an intruder put in the shared folder: a FIFO input (none
// writing, or one feeding a forged input) is refused at once, a linked log is not included.
TEST_F(SharedLogFolderTest, GeneratorReadsNoFifoAndNoLinkedLog) {
  const std::string fifo = shared_ + "/TarkJob~1_RepDef.txt";
  const std::string forged = shared_ + "/forged_RepDef.txt";
  const std::string link = shared_ + "/TarkJob~1_10.log";
  const std::string forged_text =
      "<ReportInfo>\r\nJob Description\t: forged\r\n</ReportInfo>\r\n"
      "<Heading>\r\nx (User Batchfile)  :  OK\r\n<FileInclude>\r\n" +
      link + "\r\n";
  ASSERT_EQ(intruder_.Do([&] {
    if (mkfifo(fifo.c_str(), 0666) != 0 || symlink(victim_.c_str(), link.c_str()) != 0) return 1;
    const int fd = open(forged.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    return fd >= 0 && write(fd, forged_text.data(), forged_text.size()) > 0 ? 0 : 2;
  }),
            0);
  const std::string generator = std::string(ZELJOB_TEST_TOOLS_DIR) + "/RepBuilder.exe";
  const std::string templ = std::string(ZELJOB_TEST_TOOLS_DIR) + "/../Jobs/AdminRepJobTemplate.htm";
  auto generate = [&](const std::string& input, const std::string& report) {
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      alarm(20);  // a hang ends as SIGALRM instead of blocking the suite
      execl(generator.c_str(), generator.c_str(), input.c_str(), templ.c_str(), report.c_str(),
            nullptr);
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  };
  // No writer.
  EXPECT_EQ(generate(fifo, dir_ / "fifo.htm"), 2);
  EXPECT_FALSE(test::FileExists(dir_ / "fifo.htm"));
  // A writer that feeds the forged input as soon as someone opens the FIFO.
  const pid_t feeder = fork();
  if (feeder == 0) {
    if (!test::BecomeUser(intruder_.uid(), intruder_.gid())) _exit(90);
    signal(SIGPIPE, SIG_IGN);
    alarm(20);  // ends by itself should no reader ever come
    const int fd = open(fifo.c_str(), O_WRONLY);
    if (fd < 0) _exit(1);
    [[maybe_unused]] ssize_t n = write(fd, forged_text.data(), forged_text.size());
    _exit(0);
  }
  // Only waiting for a reader once it sleeps in the open: no other call of it can block.
  EXPECT_TRUE(test::WaitFor([&] { return test::MainThreadState(feeder) == 'S'; }));
  EXPECT_EQ(generate(fifo, dir_ / "fed.htm"), 2);
  EXPECT_FALSE(test::FileExists(dir_ / "fed.htm"));
  kill(feeder, SIGKILL);
  waitpid(feeder, nullptr, 0);
  // A regular input naming a linked log: the report is made without the log's text.
  EXPECT_EQ(generate(forged, dir_ / "forged.htm"), 0);
  const std::string report = test::ReadFile(dir_ / "forged.htm");
  EXPECT_EQ(report.find("root only"), std::string::npos);
  EXPECT_NE(report.find("it is a symbolic link"), std::string::npos);
  ExpectVictimUntouched();
}

// A file system mounted for the test: read-only, or full. Skipped where mounting is not possible.
class FallbackTest : public RunFilesTest {
 protected:
  void SetUp() override {
    RunFilesTest::SetUp();
    mount_ = dir_ / "mnt";
    fs::create_directory(mount_);
  }
  void TearDown() override {
    if (mounted_) umount2(mount_.c_str(), MNT_DETACH);
  }
  bool Mount(unsigned long flags, const char* options) {
    mounted_ = mount("tmpfs", mount_.c_str(), "tmpfs", flags, options) == 0;
    return mounted_;
  }
  std::string mount_;
  bool mounted_ = false;
};

TEST_F(FallbackTest, ReportsAreMadeAndSayTheRunFolderWasUnusable) {
  struct Case {
    const char* what;
    unsigned long flags;
    const char* why;
  } cases[] = {
      {"read-only", MS_RDONLY, "cannot be created: Read-only file system"},
      {"full", 0, "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!Mount(c.flags, "size=256k,mode=0755")) GTEST_SKIP() << "cannot mount a tmpfs here";
    if (c.flags == 0) {
      // Everything but the folders the run makes is taken.
      const int fd = open((mount_ + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
      const std::string block(4096, 'x');
      while (write(fd, block.data(), block.size()) > 0) {
      }
      close(fd);
    }
    // Yesterday's reports, which must not stay.
    test::WriteFile(dir_ / "user.htm", "Finished without errors");
    test::WriteFile(dir_ / "admin.htm", "Finished without errors");
    EXPECT_EQ(Run(WriteJob(mount_)), 2);
    EXPECT_NE(err_.find("report inputs not in the run folder: the run folder \"" + mount_ + "/"),
              std::string::npos)
        << err_;
    EXPECT_NE(err_.find(c.why), std::string::npos) << err_;
    const std::string user = test::ReadFile(dir_ / "user.htm");
    EXPECT_NE(user.find("Finished with fatal error"), std::string::npos) << user;
    EXPECT_NE(user.find("The run folder could not be used"), std::string::npos);
    EXPECT_NE(test::ReadFile(dir_ / "admin.htm").find(c.why), std::string::npos);
    const auto entries = log_.Drain();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].find("[EventID 8101]"), std::string::npos);
    EXPECT_EQ(Entries(dir_ / "tmp"), 0u);  // the private copies are gone again
    // Nothing half-written stays in the run folder.
    for (const auto& e : fs::recursive_directory_iterator(mount_))
      EXPECT_EQ(e.path().string().find("Def.txt"), std::string::npos) << e.path();
    umount2(mount_.c_str(), MNT_DETACH);
    mounted_ = false;
  }
}

TEST_F(RunFilesTest, ReportThatCannotBeMadeIsNamedAndTheRunFails) {
  const std::string missing = dir_ / "no such folder/admin.htm";
  EXPECT_EQ(Run(WriteJob(dir_ / "log", missing, dir_ / "user.htm")), 1);
  EXPECT_NE(err_.find("administrators' report NOT made: " + missing + ": " + ZELJOB_TEST_TOOLS_DIR +
                      "/RepBuilder.exe: it ended with exit status 2: "
                      "RepBuilder.exe: cannot write the report \"" +
                      missing + "\""),
            std::string::npos)
      << err_;
  EXPECT_EQ(err_.find("administrators' report: "), std::string::npos) << err_;
  EXPECT_NE(err_.find("end users' report: " + (dir_ / "user.htm")), std::string::npos) << err_;
  EXPECT_NE(test::ReadFile(dir_ / "user.htm").find("Finished without errors"), std::string::npos);
}

// A stand-in generator that ignores SIGTERM and would take 30 s; both reports' runs of it are
// under way when the stop comes, and both are ended after the grace time.
TEST_F(RunFilesTest, StopDuringTheReportStepEndsTheGeneratorAndTheRunFatally) {
  fs::create_directory(dir_ / "tools");
  const std::string pid_file = dir_ / "generator.pids";
  test::WriteFile(dir_ / "tools/RepBuilder.exe",
                  "#!/bin/sh\necho $$ >> '" + pid_file + "'\ntrap '' TERM\nexec sleep 30\n", true);
  test::WriteRegistryFile(dir_ / "registry.reg", dir_ / "tools/");
  const test::Program p =
      test::StartZeljob({WriteJob(dir_ / "log")}, dir_,
                        {"ZELJOB_REGISTRY=" + (dir_ / "registry.reg"), "TMPDIR=" + (dir_ / "tmp")});
  std::vector<std::string> generator_pids;
  test::WaitFor([&] {
    std::istringstream pids(test::ReadFile(pid_file));
    generator_pids.clear();
    for (std::string pid; pids >> pid;) generator_pids.push_back(pid);
    return generator_pids.size() >= 2;
  });
  ASSERT_EQ(generator_pids.size(), 2u) << test::ReadFile(p.stderr_path);
  kill(p.pid, SIGTERM);
  EXPECT_EQ(test::WaitExit(p), 2);
  const std::string err = test::ReadFile(p.stderr_path);
  for (const auto& [which, report] :
       {std::pair<std::string, std::string>{"administrators'", dir_ / "admin.htm"},
        {"end users'", dir_ / "user.htm"}}) {
    EXPECT_NE(
        err.find(which + " report NOT made: " + report + ": " + (dir_ / "tools/RepBuilder.exe") +
                 ": it was ended after the run was stopped"),
        std::string::npos)
        << err;
  }
  for (const std::string& pid : generator_pids)
    EXPECT_NE(kill(std::stoi(pid), 0), 0) << pid;  // ended, not left running
}

}  // namespace
}  // namespace zeljob
