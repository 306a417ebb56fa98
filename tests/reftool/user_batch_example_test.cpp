// The example "User Batchfile" script, started as the engine starts a user's own program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/child_process.h"
#include "support/process_test_support.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;

const std::string kScript = std::string(ZELJOB_SOURCE_DIR) + "/examples/user_batch_step.sh";

// A text with neither CR nor LF comes back whole, because substr takes npos as "up to the end".
std::string FirstLine(const std::string& path) {
  const std::string text = test::ReadFile(path);
  return text.substr(0, text.find_first_of("\r\n"));
}

TEST(UserBatchExample, ArchivesOldFilesAndReportsOk) {
  test::TempDir dir;
  const fs::path drop = dir.path() / "drop folder";
  fs::create_directories(drop);
  test::WriteFile((drop / "old 1.dat").string(), "x");
  test::WriteFile((drop / "new.dat").string(), "y");
  // The script goes by age, so one file is set back 72 hours while new.dat keeps the time it was
  // just written.
  fs::last_write_time(drop / "old 1.dat",
                      fs::file_time_type::clock::now() - std::chrono::hours(72));
  const std::string status = dir.File("own_Stat.txt");
  const std::string log = dir.File("own_Log.txt");
  // The drop folder has a blank in its name; without the quotes it would reach the script as two
  // arguments.
  RunProcessAndWait(kScript, "\"" + status + "\" \"" + log + "\" \"" + drop.string() + "\"");
  EXPECT_EQ(FirstLine(status), "ok");
  EXPECT_TRUE(fs::exists(drop / "archive" / "old 1.dat"));
  EXPECT_TRUE(fs::exists(drop / "new.dat"));
  EXPECT_NE(test::ReadFile(log).find("1 archived, 1 newer files kept"), std::string::npos);
}

// The folder is named but not created. The script has to write both the status and the reason in
// the log before it gives up.
TEST(UserBatchExample, MissingDropFolderReportsFailure) {
  test::TempDir dir;
  const std::string status = dir.File("s.txt");
  const std::string log = dir.File("l.txt");
  RunProcessAndWait(kScript, status + " " + log + " " + dir.File("missing"));
  EXPECT_EQ(FirstLine(status), "failure");
  EXPECT_NE(test::ReadFile(log).find("FAILED: no drop folder"), std::string::npos);
}

}  // namespace
}  // namespace zeljob
