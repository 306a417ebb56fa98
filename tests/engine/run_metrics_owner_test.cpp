// The metrics file and the reports that root writes into shared (1777) folders where an
// unprivileged user planted files of the same names: the results are root's, the planted values
// do not reach the next run, and job files of the same name keep files of their own. Real runs
// of the program, the other user's files made by a process of theirs.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/run_metrics.h"
#include "platform/registry.h"
#include "support/command_line_fixture.h"
#include "support/other_user.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;

// An id that no account or group has.
constexpr uid_t kOther = 64037;
// 2100-01-01: a success that no run had, unless the file is root's own.
constexpr const char* kPlantedSuccess = "4102444800.000";

std::string Octal(unsigned mode) {
  char text[16];
  std::snprintf(text, sizeof text, "%04o", mode);
  return text;
}

// "uid:gid mode" of `path`, or what it is when no regular file.
std::string OwnerAndMode(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "missing";
  if (!S_ISREG(st.st_mode)) return "no regular file";
  return std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " " +
         Octal(st.st_mode & 07777);
}

// The value of `metric` in a metrics file's text; empty when the file has no such series.
std::string Value(const std::string& text, const std::string& metric) {
  const std::size_t at = text.find("\n" + metric + "{");
  if (at == std::string::npos) return {};
  const std::size_t from = text.find("} ", at) + 2;
  return text.substr(from, text.find('\n', from) - from);
}

std::string MetricsText(const std::string& job_file, const std::string& success) {
  const std::string label = "{zeljob_job=\"nightly\",job_file=\"" + job_file + "\"}";
  return "# HELP zeljob_last_success_timestamp_seconds x\n"
         "# TYPE zeljob_last_success_timestamp_seconds gauge\n"
         "zeljob_last_success_timestamp_seconds" +
         label + " " + success + "\n";
}

class RunMetricsOwner : public CommandLineTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the files of another user need root";
    ASSERT_EQ(::getpwuid(kOther), nullptr) << "uid " << kOther << " has an account here";
    ASSERT_EQ(::getgrgid(kOther), nullptr);
    CommandLineTest::SetUp();
    ::chmod(dir_.path().c_str(), 0755);
    for (const char* name : {"shared", "metrics"}) {
      fs::create_directory(dir_ / name);
      ::chmod((dir_ / name).c_str(), 01777);
    }
    registry_ = dir_ / "registry.reg";
    test::WriteFile(registry_, test::ReadFile(ZELJOB_TEST_REGISTRY) +
                                   "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Monitoring]\n"
                                   "\"MetricsFolder\"=\"" +
                                   (dir_ / "metrics") + "\"\n");
    old_mask_ = ::umask(022);
  }
  void TearDown() override {
    if (::geteuid() == 0) ::umask(old_mask_);
  }

  // Makes `path` with `text` and `mode` as the other user, or as root.
  static void Plant(const std::string& path, const std::string& text, unsigned mode, bool theirs) {
    const auto plant = [&] {
      test::WriteFile(path, text);
      return ::chmod(path.c_str(), mode) == 0 ? 0 : 1;
    };
    ASSERT_EQ(theirs ? test::AsUser(kOther, kOther, plant) : plant(), 0) << path;
  }

  // A job of one line ending as `status`, its reports in the shared folder.
  std::string WriteSharedJob(const std::string& path, const std::string& status) {
    JobDocument doc;
    doc.JobDescription = "Nightly";
    doc.LogFile = dir_ / "shared/admin.htm";
    doc.UserFile = dir_ / "shared/user.htm";
    doc.LogFileDir = dir_ / "log";
    doc.Table = test::MakeTable({Step("10", "0", status)});
    EXPECT_TRUE(Export(doc, path, false));
    return path;
  }

  void Run(const std::string& job, int exit_status) {
    Program p = StartZeljob({job}, dir_, {"ZELJOB_REGISTRY=" + registry_});
    EXPECT_EQ(WaitExit(p), exit_status) << test::ReadFile(p.stderr_path);
  }

  std::string registry_;
  mode_t old_mask_ = 0;
};

// A failed run keeps the last success only from a metrics file of the user the program runs as
// that not everyone may write to. The new file is root's, with the mode of a new file unless
// root's own file was there.
TEST_F(RunMetricsOwner, LastSuccessIsTakenOnlyFromTheUsersOwnFile) {
  struct Case {
    const char* what;
    bool theirs;
    unsigned mode;
    bool kept;
    const char* result;
  } cases[] = {
      {"their file", true, 0644, false, "0:0 0644"},
      {"their file that anyone may write to", true, 0666, false, "0:0 0644"},
      {"their set-user-id and set-group-id file", true, 06777, false, "0:0 0644"},
      {"my own file that anyone may write to", false, 0666, false, "0:0 0666"},
      {"my own file", false, 0640, true, "0:0 0640"},
  };
  const std::string job = WriteSharedJob(dir_ / "nightly.xml", "failure");
  const std::string prom = RunMetricsPath(dir_ / "metrics", job);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(prom);
    Plant(prom, MetricsText(job, kPlantedSuccess), c.mode, c.theirs);
    if (HasFatalFailure()) return;
    Run(job, 1);
    const std::string text = test::ReadFile(prom);
    EXPECT_EQ(Value(text, "zeljob_last_run_exit_status"), "1") << text;
    EXPECT_EQ(Value(text, "zeljob_last_success_timestamp_seconds"), c.kept ? kPlantedSuccess : "")
        << text;
    EXPECT_EQ(OwnerAndMode(prom), c.result);
  }
}

// A FIFO and a 0666 file planted as the reports, and a metrics file of mode 6777: the run still
// makes both reports and its metrics, all root's and writable by root only.
TEST_F(RunMetricsOwner, PlantedReportsAndMetricsBecomeRootsFiles) {
  const std::string job = WriteSharedJob(dir_ / "nightly.xml", "ok");
  const std::string admin = dir_ / "shared/admin.htm";
  const std::string user = dir_ / "shared/user.htm";
  const std::string prom = RunMetricsPath(dir_ / "metrics", job);
  ASSERT_EQ(test::AsUser(kOther, kOther,
                         [&] {
                           return ::mkfifo(admin.c_str(), 0600) == 0 &&
                                          ::chmod(admin.c_str(), 0666) == 0
                                      ? 0
                                      : 1;
                         }),
            0);
  Plant(user, "<script>planted</script>", 0666, true);
  Plant(prom, MetricsText(job, kPlantedSuccess), 06777, true);
  Run(job, 0);
  for (const std::string& report : {admin, user}) {
    SCOPED_TRACE(report);
    EXPECT_EQ(OwnerAndMode(report), "0:0 0644");
    EXPECT_NE(test::ReadFile(report).find("Nightly"), std::string::npos);
  }
  EXPECT_EQ(OwnerAndMode(prom), "0:0 0644");
  const std::string text = test::ReadFile(prom);
  EXPECT_EQ(Value(text, "zeljob_last_success_timestamp_seconds"),
            Value(text, "zeljob_last_run_end_timestamp_seconds"));
}

// Two job files of the same name in different folders: each has its own file and job_file
// label, so the failing one tells of no success the other had.
TEST_F(RunMetricsOwner, JobFilesOfTheSameNameKeepTheirOwnMetrics) {
  fs::create_directory(dir_ / "a");
  fs::create_directory(dir_ / "b");
  const std::string good = WriteSharedJob(dir_ / "a/nightly.xml", "ok");
  const std::string bad = WriteSharedJob(dir_ / "b/nightly.xml", "failure");
  Run(good, 0);
  Run(bad, 1);
  const std::string good_text = test::ReadFile(RunMetricsPath(dir_ / "metrics", good));
  const std::string bad_text = test::ReadFile(RunMetricsPath(dir_ / "metrics", bad));
  EXPECT_NE(RunMetricsPath(dir_ / "metrics", good), RunMetricsPath(dir_ / "metrics", bad));
  EXPECT_EQ(Value(good_text, "zeljob_last_run_exit_status"), "0");
  EXPECT_FALSE(Value(good_text, "zeljob_last_success_timestamp_seconds").empty());
  EXPECT_EQ(Value(bad_text, "zeljob_last_run_exit_status"), "1");
  EXPECT_EQ(Value(bad_text, "zeljob_last_success_timestamp_seconds"), "") << bad_text;
  EXPECT_NE(good_text.find("{zeljob_job=\"nightly\",job_file=\"" + good + "\"} "),
            std::string::npos)
      << good_text;
  EXPECT_NE(bad_text.find("{zeljob_job=\"nightly\",job_file=\"" + bad + "\"} "), std::string::npos)
      << bad_text;
  // No label of the scrape's own name "job".
  EXPECT_EQ(good_text.find("{job="), std::string::npos);
}

}  // namespace
}  // namespace zeljob
