// Runs of the program whose lines name secrets: the started programs get the values in their
// argv (tool lines and a User Batchfile line), a secret that cannot be read keeps its line from
// starting with a reason that names it, and no file that the run wrote (run folder, reports,
// record, metrics, tool logs, standard error) nor the log entry holds a value.
#include <sys/stat.h>

#include <filesystem>

#include "support/command_line_fixture.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;

constexpr const char* kValue = "Zk4-RECOGNISABLE-secret";

class SecretsRunTest : public CommandLineTest {
 protected:
  void SetUp() override {
    CommandLineTest::SetUp();
    ASSERT_EQ(::mkdir(creds_.c_str(), 0700), 0);
    Secret("db", std::string(kValue) + "\n");
    Secret("outcome", "failure\n");
    fs::create_directory(dir_ / "metrics");
    registry_ = dir_ / "registry.reg";
    test::WriteFile(registry_, test::ReadFile(ZELJOB_TEST_REGISTRY) +
                                   "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Monitoring]\n"
                                   "\"MetricsFolder\"=\"" +
                                   (dir_ / "metrics") + "\"\n");
  }
  void Secret(const std::string& name, const std::string& text) {
    test::WriteFile(creds_ + "/" + name, text);
    ASSERT_EQ(::chmod((creds_ + "/" + name).c_str(), 0600), 0);
  }
  static LineSpec Tool(const char* nr, const char* type, std::string options) {
    LineSpec l;
    l.nr = nr;
    l.description = std::string("Line ") + nr;
    l.type = type;
    l.options = std::move(options);
    return l;
  }

  // Every regular file below the scratch folder but the secrets themselves that holds `text`.
  std::vector<std::string> FilesHolding(const std::string& text, int& looked_at) const {
    std::vector<std::string> found;
    looked_at = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
      if (!entry.is_regular_file() || entry.path().string().starts_with(creds_ + "/")) continue;
      ++looked_at;
      if (test::ReadFile(entry.path().string()).find(text) != std::string::npos)
        found.push_back(entry.path().string());
    }
    return found;
  }

  const std::string creds_ = dir_ / "credentials";
  std::string registry_;
};

TEST_F(SecretsRunTest, ValuesReachOnlyTheStartedProgramsArgv) {
  // The User Batchfile line succeeds only when its argv holds the values in place, and when it
  // is told which of its arguments hold them.
  const std::string check = dir_ / "check.sh";
  test::WriteFile(check,
                  "#!/bin/sh\n"
                  "v=$(cat \"$CREDENTIALS_DIRECTORY/db\")\n"
                  "if [ \"$2\" = \"$v\" ] && [ \"$3\" = \"x${v}y\" ] && [ \"$4\" = plain ] &&\n"
                  "   [ \"$ZELJOB_SECRET_ARGUMENTS\" = 2,3 ]; then echo ok > \"$1\"\n"
                  "else echo failure > \"$1\"; fi\n",
                  true);
  LineSpec user;
  user.nr = "40";
  user.description = "Own program";
  user.own_batch_file = check;
  user.int_err_file = dir_ / "status40.txt";
  user.options = "\"" + user.int_err_file + "\" ${secret:db} x${secret:db}y plain";
  const std::string job =
      WriteJob("job.xml", {Tool("10", "Run Varo Job (UNIX)", "-user scott -pswd ${secret:db}"),
                           Tool("20", "Stage Loader", "-account ${secret:db} -note=${secret:db}"),
                           // Fails only when the tool got the secret's value ("failure").
                           Tool("30", "Verify Quality", "-outcome ${secret:outcome}"), user,
                           Tool("50", "Stage Loader", "-account ${secret:missing}")});
  Program p =
      StartZeljob({job}, dir_, {"ZELJOB_REGISTRY=" + registry_, "CREDENTIALS_DIRECTORY=" + creds_});
  EXPECT_EQ(WaitExit(p), 1);
  const std::string err = test::ReadFile(p.stderr_path);
  EXPECT_NE(err.find("line 10 finished OK"), std::string::npos) << err;
  EXPECT_NE(err.find("line 20 finished OK"), std::string::npos) << err;
  EXPECT_NE(err.find("line 30 finished FAILED"), std::string::npos) << err;
  EXPECT_NE(err.find("line 40 finished OK"), std::string::npos) << err;
  EXPECT_NE(err.find("line 50 FAILED to start (its program cannot be started: the secret "
                     "\"missing\" is in neither " +
                     creds_ + " (CREDENTIALS_DIRECTORY) nor "),
            std::string::npos)
      << err;
  // The reason is in the run's record and report input too.
  const std::vector<std::string> admin = AdminInput();
  EXPECT_NE(std::find_if(admin.begin(), admin.end(),
                         [](const std::string& l) {
                           return l.find("the secret \"missing\"") != std::string::npos;
                         }),
            admin.end());

  int looked_at = 0;
  EXPECT_EQ(FilesHolding(kValue, looked_at), std::vector<std::string>{});
  // Run folder (logs, status files, report inputs, record), two reports, metrics, job, stderr.
  EXPECT_GE(looked_at, 12);
  EXPECT_EQ(FilesHolding("RECOGNISABLE", looked_at), std::vector<std::string>{});
  const std::vector<std::string> entries = log_.Drain();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].find(kValue), std::string::npos) << entries[0];
  // The tools saw the value in the arguments they were told of, and logged them masked.
  const std::string folder =
      fs::path(test::FindInFolder(
                   [&] {
                     for (const auto& e : fs::directory_iterator(dir_ / "log"))
                       return e.path().string();
                     return std::string();
                   }(),
                   "_Run.json"))
          .parent_path()
          .string();
  const std::string loader_log = test::ReadFile(test::FindInFolder(folder, "_20StageLoad_Log.txt"));
  EXPECT_NE(loader_log.find("job option accepted: -account ******"), std::string::npos)
      << loader_log;
  EXPECT_NE(loader_log.find("job option accepted: ******"), std::string::npos) << loader_log;
}

}  // namespace
}  // namespace zeljob
