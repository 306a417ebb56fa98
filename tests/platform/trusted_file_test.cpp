// Files that another user could have placed are trusted only when they and the folders on their
// way are the running user's (or root's) and nobody else could have written them.
#include "platform/trusted_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/other_user.h"
#include "support/test_files.h"

namespace zeljob {
namespace {

using test::TempDir;
using test::WriteFile;

struct Place {
  const char* name;
  // Prepares `top`/run/line.log (a file in the run folder `top`/run) in its own way.
  std::function<void(const std::string& top, uid_t other)> make;
  const char* refusal;  // a piece of the reason, or nullptr when the file is trusted
};

// Expects `top` to exist and adds run and line.log below it. The modes are set by chmod once each
// entry exists, since the umask would cut modes given at creation: 01777 or 0666 could come out
// narrower. The content "ok" is what the test body later compares.
void MakeRun(const std::string& top, mode_t top_mode, mode_t run_mode, mode_t file_mode) {
  ::chmod(top.c_str(), top_mode);
  const std::string run = top + "/run";
  std::filesystem::create_directory(run);
  ::chmod(run.c_str(), run_mode);
  WriteFile(run + "/line.log", "ok");
  ::chmod((run + "/line.log").c_str(), file_mode);
}

class TrustedFileTest : public ::testing::TestWithParam<Place> {};

// Past the skip the running user is root, so whatever a row does not hand to `other` belongs to
// uid 0.
TEST_P(TrustedFileTest, OnlyOwnFilesInOwnFoldersAreTrusted) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
  TempDir dir;
  const std::string top = dir / "log";
  std::filesystem::create_directory(top);
  const uid_t other = test::FreeUserId();
  GetParam().make(top, other);
  const std::string record = top + "/run/line.log";
  std::string text, reason;
  const bool read = ReadTrustedFile(record, 1 << 20, text, reason);
  if (GetParam().refusal == nullptr) {
    EXPECT_TRUE(read) << reason;
    EXPECT_EQ(text, "ok");
  } else {
    EXPECT_FALSE(read);
    // A refusal alone is not enough: the reason has to contain the row's text, so a row refused on
    // some other ground is noticed.
    EXPECT_NE(reason.find(GetParam().refusal), std::string::npos) << reason;
  }
  // Whatever it was, the scratch folder must be removable again.
  ::chmod(top.c_str(), 0700);
  if (std::filesystem::is_directory(top + "/run")) ::chmod((top + "/run").c_str(), 0700);
}

// The sticky bit counts only for the folder above the run folder: `top` passes with 01777 and is
// refused with 0777, while run is refused even with 01777.
const Place kPlaces[] = {
    {"own_folders", [](const std::string& top, uid_t) { MakeRun(top, 0755, 0755, 0644); }, nullptr},
    {"shared_sticky_log_folder",
     [](const std::string& top, uid_t) { MakeRun(top, 01777, 0755, 0644); }, nullptr},
    {"shared_log_folder_without_sticky_bit",
     [](const std::string& top, uid_t) { MakeRun(top, 0777, 0755, 0644); },
     "others may write to the folder"},
    {"run_folder_open_to_all_even_sticky",
     [](const std::string& top, uid_t) { MakeRun(top, 0755, 01777, 0644); },
     "others may write to the folder"},
    {"record_others_may_write",
     [](const std::string& top, uid_t) { MakeRun(top, 0755, 0755, 0666); }, "others may write to"},
    {"record_of_another_user",
     [](const std::string& top, uid_t other) {
       MakeRun(top, 01777, 0755, 0644);
       ::chown((top + "/run/line.log").c_str(), other, other);
     },
     "belongs to uid"},
    {"run_folder_of_another_user",
     [](const std::string& top, uid_t other) {
       MakeRun(top, 01777, 0755, 0644);
       ::chown((top + "/run").c_str(), other, other);
     },
     "the folder"},
    {"log_folder_of_another_user",
     [](const std::string& top, uid_t other) {
       MakeRun(top, 0755, 0755, 0644);
       ::chown(top.c_str(), other, other);
     },
     "belongs to uid"},
    {"record_is_a_link",
     [](const std::string& top, uid_t) {
       MakeRun(top, 0755, 0755, 0644);
       const std::string run = top + "/run";
       // The link's target is relative and resolves inside run, to a file that is root's with mode
       // 0644. What is refused is thus the link itself, not what it leads to.
       std::filesystem::rename(run + "/line.log", run + "/real.log");
       std::filesystem::create_symlink("real.log", run + "/line.log");
     },
     "is a symbolic link"},
    {"record_is_a_fifo",
     [](const std::string& top, uid_t) {
       MakeRun(top, 0755, 0755, 0644);
       const std::string record = top + "/run/line.log";
       // mkfifo fails on a name that exists, so the regular file goes first. Opening a FIFO for
       // reading normally waits for a writer, and there is none here: a reader that opened it that
       // way would hang instead of giving a reason.
       std::filesystem::remove(record);
       ::mkfifo(record.c_str(), 0644);
     },
     "is no regular file"},
    {"run_folder_a_link_another_user_planted",
     [](const std::string& top, uid_t other) {
       ::chmod(top.c_str(), 01777);
       const std::string elsewhere = top + "/../elsewhere";
       std::filesystem::create_directory(elsewhere);
       WriteFile(elsewhere + "/line.log", "ok");
       ::chmod((elsewhere + "/line.log").c_str(), 0644);
       // lchown below hands over the link itself; chown would follow it and change the folder
       // behind it. That folder and its file stay root's, so the link's owner is what speaks
       // against the path.
       std::filesystem::create_symlink(elsewhere, top + "/run");
       ::lchown((top + "/run").c_str(), other, other);
     },
     "is a link another user could have made"},
};

INSTANTIATE_TEST_SUITE_P(Places, TrustedFileTest, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

// The cap is inclusive: the file of 2048 bytes is refused at 1024 and read whole at 2048.
TEST(TrustedFileRead, HoldsToItsSizeCap) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0700);
  const std::string file = dir / "big.json";
  WriteFile(file, std::string(2048, 'x'));
  ::chmod(file.c_str(), 0600);
  std::string text, reason;
  EXPECT_FALSE(ReadTrustedFile(file, 1024, text, reason));
  EXPECT_NE(reason.find("larger than 1024 bytes"), std::string::npos) << reason;
  EXPECT_TRUE(ReadTrustedFile(file, 2048, text, reason)) << reason;
  EXPECT_EQ(text.size(), 2048u);
}

// FreeUserId must give the same id on both calls, and one without an account, or the expected text
// would not match.
TEST(TrustedFileRead, OwnerNameShowsTheAccountOrTheNumber) {
  EXPECT_EQ(OwnerName(0), "root (uid 0)");
  EXPECT_EQ(OwnerName(test::FreeUserId()), "uid " + std::to_string(test::FreeUserId()));
}

}  // namespace
}  // namespace zeljob
