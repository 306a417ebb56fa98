// Job files (Save, Save As) and launchers (Make Batch File) that root writes over a file that
// an unprivileged user planted in a shared (1777) folder: the result is root's, with the mode
// the file calls for, and a job file holding a password is readable by its owner only. The other
// user's files are made by a process of theirs.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "job_file_fixture.h"
#include "jobfile/job_file.h"
#include "jobfile/launcher_file.h"
#include "support/other_user.h"
#include "support/scripted_presenter.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedPresenter;

// An id that no account or group has.
constexpr uid_t kOther = 64033;

std::string Octal(unsigned mode) {
  char text[16];
  std::snprintf(text, sizeof text, "%04o", mode);
  return text;
}

JobDocument Job(const std::string& options) {
  JobDocument doc;
  doc.JobDescription = "Nightly load";
  doc.Table.RowAt(doc.Table.AppendRow()) =
      testing::MakeRow({"10", "Load", "Run Varo Job (UNIX)", options});
  return doc;
}

bool SaveJob(const std::string& path, const std::string& options) {
  ScriptedPresenter presenter;
  JobDocument doc = Job(options);
  const bool saved = Export(doc, path, false);
  EXPECT_TRUE(presenter.shown.empty());
  return saved && doc.JobSaved;
}

struct Case {
  const char* what;
  bool theirs;  // planted by the other user; else root's own file
  unsigned old_mode;
  std::function<bool(const std::string& path)> write;
  const char* holds;  // a piece of the new contents
  unsigned new_mode;
};

TEST(PlantedFiles, RootsJobFilesAndLaunchersNeverBelongToWhoeverPlantedTheName) {
  if (::geteuid() != 0) GTEST_SKIP() << "the files of another user need root";
  ASSERT_EQ(::getpwuid(kOther), nullptr) << "uid " << kOther << " has an account here";
  ASSERT_EQ(::getgrgid(kOther), nullptr);
  test::TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const std::string shared = dir / "shared";
  fs::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
  const mode_t old_mask = ::umask(022);
  const auto launcher = [&](const std::string& path) {
    std::string error;
    return WriteLauncher(path, "/usr/bin/zeljob", dir / "nightly.xml", error);
  };
  const auto with_password = [](const std::string& path) {
    return SaveJob(path, "-job nightly -pswd s3cret");
  };
  const auto without_password = [](const std::string& path) {
    return SaveJob(path, "-job nightly");
  };
  const Case cases[] = {
      {"Make Batch File over their nightly.sh", true, 0666, launcher, "exec '/usr/bin/zeljob'",
       0755},
      {"Make Batch File over their set-user-id nightly.sh", true, 06777, launcher,
       "exec '/usr/bin/zeljob'", 0755},
      {"Save As with a password over their file", true, 0666, with_password, "s3cret", 0600},
      {"Save As without a password over their file", true, 0666, without_password, "-job nightly",
       0644},
      {"Save with a password over my readable job file", false, 0664, with_password, "s3cret",
       0600},
      {"Save without a password over my job file", false, 0664, without_password, "-job nightly",
       0664},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = shared + "/file" + std::to_string(++n);
    const auto plant = [&] {
      test::WriteFile(path, "#!/bin/sh\necho planted\n");
      return ::chmod(path.c_str(), c.old_mode) == 0 ? 0 : 1;
    };
    ASSERT_EQ(c.theirs ? test::AsUser(kOther, kOther, plant) : plant(), 0);
    EXPECT_TRUE(c.write(path));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, 0u);
    EXPECT_EQ(Octal(st.st_mode & 07777), Octal(c.new_mode));
    EXPECT_NE(test::ReadFile(path).find(c.holds), std::string::npos) << test::ReadFile(path);
  }
  ::umask(old_mask);
}

}  // namespace
}  // namespace zeljob
