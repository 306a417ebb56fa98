// The job file and the launcher written through symbolic links: the user's own links keep
// working; a link that another user planted in a shared folder is refused and the file it points
// to keeps its contents and its mode. As root against an unprivileged user id of no account.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "job_file_fixture.h"
#include "jobfile/job_file.h"
#include "jobfile/launcher_file.h"
#include "support/other_user.h"
#include "support/scripted_presenter.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedPresenter;

unsigned Mode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

JobDocument OneLineJob() {
  JobDocument doc;
  doc.JobDescription = "Linked job";
  doc.Table.RowAt(doc.Table.AppendRow()) = testing::MakeRow({"10", "Load", "Stage Loader"});
  return doc;
}

class WrittenLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the links of another user need root";
    ASSERT_TRUE(intruder_.ok()) << "no free user id";
    ::chmod(dir_.path().c_str(), 0755);
    shared_ = dir_ / "shared";
    fs::create_directory(shared_);
    ::chmod(shared_.c_str(), 01777);
    fs::create_directory(dir_ / "secret");
    ::chmod((dir_ / "secret").c_str(), 0700);
    victim_ = dir_ / "secret/victim";
    test::WriteFile(victim_, "root only\n");
    ::chmod(victim_.c_str(), 0600);
  }
  // `name` in the shared folder, a link to the victim made by the other user.
  std::string PlantedLink(const std::string& name) {
    const std::string link = shared_ + "/" + name;
    EXPECT_EQ(intruder_.Do([&] { return ::symlink(victim_.c_str(), link.c_str()) == 0 ? 0 : 1; }),
              0);
    return link;
  }
  void ExpectVictimUntouched() {
    EXPECT_EQ(test::ReadFile(victim_), "root only\n");
    EXPECT_EQ(Mode(victim_), 0600u);
  }

  test::TempDir dir_;
  test::OtherUser intruder_;
  std::string shared_, victim_;
};

TEST_F(WrittenLinks, SaveThroughAPlantedLinkIsAFailedSave) {
  const std::string link = PlantedLink("job.xml");
  ScriptedPresenter presenter;
  JobDocument doc = OneLineJob();
  EXPECT_FALSE(Export(doc, link, false));
  EXPECT_FALSE(doc.JobSaved);
  EXPECT_TRUE(doc.SaveFailed);
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(presenter.shown[0].prompt, "Job file " + link + " could not be saved: " + link +
                                           " is a link another user could have made");
  EXPECT_EQ(presenter.shown[0].icon, MsgIcon::Critical);
  ExpectVictimUntouched();
}

TEST_F(WrittenLinks, LauncherThroughAPlantedLinkIsRefusedAndTheModeStaysOff) {
  const std::string link = PlantedLink("nightly.sh");
  std::string error;
  EXPECT_FALSE(WriteLauncher(link, "/opt/tools/zeljob", dir_ / "job.xml", error));
  EXPECT_EQ(error, link + " is a link another user could have made");
  ExpectVictimUntouched();
}

TEST_F(WrittenLinks, OwnLinksKeepWorking) {
  // A report path or a launcher in a folder of the user's own, linked into another folder (a web
  // server's, a scheduler's).
  fs::create_directory(dir_ / "served");
  const std::string served = dir_ / "served/nightly.sh";
  test::WriteFile(served, "old");
  ::chmod(served.c_str(), 0600);
  fs::create_symlink(served, dir_ / "nightly.sh");
  std::string error;
  ASSERT_TRUE(WriteLauncher(dir_ / "nightly.sh", "/opt/tools/zeljob", dir_ / "job.xml", error))
      << error;
  EXPECT_TRUE(fs::is_symlink(dir_ / "nightly.sh"));
  EXPECT_EQ(test::ReadFile(served), LauncherText("/opt/tools/zeljob", dir_ / "job.xml"));
  EXPECT_EQ(Mode(served), 0755u);

  fs::create_symlink(served + ".xml", shared_ + "/mine.xml");  // root's own, in the shared folder
  ScriptedPresenter presenter;
  JobDocument doc = OneLineJob();
  EXPECT_TRUE(Export(doc, shared_ + "/mine.xml", false));
  EXPECT_TRUE(presenter.shown.empty());
  EXPECT_NE(test::ReadFile(served + ".xml").find("Linked job"), std::string::npos);
}

}  // namespace
}  // namespace zeljob
