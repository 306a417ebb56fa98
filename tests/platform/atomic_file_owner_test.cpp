// Whose a replaced file is, and its mode: root writing over files that an unprivileged user
// planted in a shared (1777) folder or in their own folder, and over root's own files. Played
// with real files, the other user's ones made by a process of theirs.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>

#include "platform/atomic_file.h"
#include "support/other_user.h"
#include "support/test_files.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;

// Ids that no account or group has, so the files are plainly someone else's.
constexpr uid_t kOther = 64031;
constexpr gid_t kOtherGroup = 64031;
// A group apart from both root's 0 and kOtherGroup. It is set on root's own planted files, so the
// group check can tell a kept group from a default one.
constexpr gid_t kSharedGroup = 64032;

// The two planted by a process of the other user are kTheirFifo and kTheirFile. For
// kTheirFileGiven root makes the file and hands it over, which also works in a folder where that
// user cannot create files. kMyFile stays root's.
enum class Planted { kTheirFifo, kTheirFile, kTheirFileGiven, kMyFile };
enum class Owner { kMe, kThem };

struct Case {
  const char* what;
  const char* folder;  // "shared" (1777), "theirs" (0755, theirs), "theirs_group" (0775, theirs),
                       // "roots" (0755, root's)
  Planted planted;
  // Set with chmod, so it is exact whatever the umask, and may hold set-id bits such as 06777.
  unsigned old_mode;
  std::optional<unsigned> mode;  // the writer's options.mode
  bool secret;                   // the writer's options.holds_secret
  Owner owner;
  // Compared under 07777, so a set-id bit left on the new file fails the row.
  unsigned new_mode;
};

// Modes are compared as text so that a failure prints 0644 and not the decimal 420.
std::string Octal(unsigned mode) {
  char text[16];
  std::snprintf(text, sizeof text, "%04o", mode);
  return text;
}

class AtomicFileOwner : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the files of another user need root";
    ASSERT_EQ(::getpwuid(kOther), nullptr) << "uid " << kOther << " has an account here";
    ASSERT_EQ(::getgrgid(kOtherGroup), nullptr);
    ASSERT_EQ(::getgrgid(kSharedGroup), nullptr);
    ::chmod(dir_.path().c_str(), 0755);
    for (const auto& [name, mode, theirs] :
         {std::tuple<const char*, unsigned, bool>{"shared", 01777, false},
          {"theirs", 0755, true},
          {"theirs_group", 0775, true},
          {"roots", 0755, false}}) {
      fs::create_directory(dir_ / name);
      // The mode given at creation would be cut by the umask; chmod sets 01777 and 0775 exactly.
      ASSERT_EQ(::chmod((dir_ / name).c_str(), mode), 0);
      if (theirs) {
        ASSERT_EQ(::chown((dir_ / name).c_str(), kOther, kOtherGroup), 0);
      }
    }
    // With this mask a new file without a mode of its own gets 0666 less 022, the 0644 that many
    // rows expect.
    old_mask_ = ::umask(022);
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, when old_mask_ is still its initial 0 and must not
    // be applied.
    if (::geteuid() == 0) ::umask(old_mask_);
  }

  // The file `path` as the case has it before the write.
  void Plant(const Case& c, const std::string& path) {
    // Gives 0 or 1 like an exit code, since it also runs inside the other user's process.
    const auto make = [&] {
      if (c.planted == Planted::kTheirFifo) return ::mkfifo(path.c_str(), 0600) == 0 ? 0 : 1;
      test::WriteFile(path, "planted\n");
      return 0;
    };
    if (c.planted == Planted::kTheirFifo || c.planted == Planted::kTheirFile) {
      ASSERT_EQ(test::AsUser(
                    kOther, kOtherGroup,
                    [&] { return make() == 0 && ::chmod(path.c_str(), c.old_mode) == 0 ? 0 : 1; }),
                0);
    } else {
      ASSERT_EQ(make(), 0);
      const bool given = c.planted == Planted::kTheirFileGiven;
      // The chown comes before the chmod because Linux clears set-id bits of an executable when
      // its owner changes; the 04755 row would otherwise start as 0755.
      ASSERT_EQ(::chown(path.c_str(), given ? kOther : 0, given ? kOtherGroup : kSharedGroup), 0);
      ASSERT_EQ(::chmod(path.c_str(), c.old_mode), 0);
    }
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // A chmod can succeed and still drop the set-group-id bit, so the mode is read back before the
    // row relies on it.
    ASSERT_EQ(Octal(st.st_mode & 07777), Octal(c.old_mode)) << "the planted file is not so";
  }

  test::TempDir dir_;
  mode_t old_mask_ = 0;
};

TEST_F(AtomicFileOwner, OwnerAndModeCarryOverOnlyFromFilesNoOtherUserCouldHavePlanted) {
  // Where the old mode carries over, it loses its set-id bits: 04755 becomes 0755 and 02750
  // becomes 0750. The rows with a secret end at 0600 whoever owns the result, and the launcher's
  // row ends at its given 0755.
  const Case cases[] = {
      {"their FIFO in the shared folder (a report's name)", "shared", Planted::kTheirFifo, 0666,
       std::nullopt, false, Owner::kMe, 0644},
      {"their 0666 file in the shared folder", "shared", Planted::kTheirFile, 0666, std::nullopt,
       false, Owner::kMe, 0644},
      {"their set-user-id and set-group-id file in the shared folder (a metrics file)", "shared",
       Planted::kTheirFile, 06777, std::nullopt, false, Owner::kMe, 0644},
      {"their 0666 file in the shared folder under a launcher's mode", "shared",
       Planted::kTheirFile, 0666, 0755, false, Owner::kMe, 0755},
      {"their 0666 file in the shared folder under a job file with a password", "shared",
       Planted::kTheirFile, 0666, std::nullopt, true, Owner::kMe, 0600},
      {"their file in their own folder", "theirs", Planted::kTheirFile, 0640, std::nullopt, false,
       Owner::kThem, 0640},
      {"their set-group-id file in their own folder", "theirs", Planted::kTheirFile, 02750,
       std::nullopt, false, Owner::kThem, 0750},
      {"their file in their own folder under a job file with a password", "theirs",
       Planted::kTheirFile, 0664, std::nullopt, true, Owner::kThem, 0600},
      {"their file in their own folder that their group may write to", "theirs_group",
       Planted::kTheirFile, 0640, std::nullopt, false, Owner::kMe, 0644},
      {"their file in root's folder", "roots", Planted::kTheirFileGiven, 0640, std::nullopt, false,
       Owner::kMe, 0644},
      {"my set-user-id file in the shared folder", "shared", Planted::kMyFile, 04755, std::nullopt,
       false, Owner::kMe, 0755},
      {"my group's file in the shared folder", "shared", Planted::kMyFile, 0660, std::nullopt,
       false, Owner::kMe, 0660},
      {"my group's file in the shared folder under a job file with a password", "shared",
       Planted::kMyFile, 0664, std::nullopt, true, Owner::kMe, 0600},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The number gives each row a fresh name, so rows that share a folder never meet an earlier
    // row's result.
    const std::string path = dir_ / (std::string(c.folder) + "/file" + std::to_string(++n));
    Plant(c, path);
    // A failed ASSERT in Plant returns from Plant only, so the test has to stop here itself.
    if (HasFatalFailure()) return;
    AtomicFileOptions options;
    options.mode = c.mode;
    options.holds_secret = c.secret;
    AtomicFile file;
    ASSERT_TRUE(file.Open(path, options)) << file.error();
    file.Write("new\n");
    ASSERT_TRUE(file.Commit()) << file.error();

    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The first row starts as a FIFO; a regular file here shows that the name was replaced, not
    // written through.
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(test::ReadFile(path), "new\n");
    const bool theirs = c.owner == Owner::kThem;
    EXPECT_EQ(st.st_uid, theirs ? kOther : 0u);
    // A file of root's own keeps its group; a file given to root gets root's.
    EXPECT_EQ(st.st_gid, theirs ? kOtherGroup : c.planted == Planted::kMyFile ? kSharedGroup : 0u);
    EXPECT_EQ(Octal(st.st_mode & 07777), Octal(c.new_mode));
  }
}

}  // namespace
}  // namespace zeljob
