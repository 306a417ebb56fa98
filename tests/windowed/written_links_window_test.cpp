// Every file the editor writes, through the real window, at a name in a shared folder that
// another user made a link: a link to a root-only file and a link to nothing. Neither is written
// through; the write fails with the reason, the file the link names stays as it was (or is not
// made).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <filesystem>
#include <functional>

#include "support/other_user.h"
#include "support/test_files.h"
#include "window_support.h"
#include "windowed/job_graph_window.h"

namespace zeljob {
namespace {

using test::MakeRow;
using testing::ScriptedPresenter;

struct Writer {
  const char* what;
  const char* name;     // the file's name in the shared folder
  bool asks_overwrite;  // asks before it replaces a file that is there
  const char* failure;  // the start of the message of the failed write
  bool says_why;        // the message gives the writer's reason
  std::function<void(MainWindow&)> write;
};

const Writer kWriters[] = {
    {"Save As", "job.xml", true, "Job file ", true,
     [](MainWindow& w) { w.findChild<QAction*>(QStringLiteral("SaveAsBatch"))->trigger(); }},
    {"Make Batch File", "nightly.sh", false, "Unable to create .bat file: ", false,
     [](MainWindow& w) { w.findChild<QAction*>(QStringLiteral("MakeBatch"))->trigger(); }},
    {"Export SVG", "job.svg", false, "The job graph could not be written to ", true,
     [](MainWindow& w) { w.JobGraph()->ExportSvg(); }},
    {"Export PNG", "job.png", false, "The job graph could not be written to ", true,
     [](MainWindow& w) { w.JobGraph()->ExportPng(); }},
};

TEST(EditorWrites, NeverThroughALinkAnotherUserPlanted) {
  if (::geteuid() != 0) GTEST_SKIP() << "planting another user's links needs root";
  const test::OtherUser other;  // the user who plants the links
  ASSERT_TRUE(other.ok());
  for (const Writer& writer : kWriters) {
    for (const bool dangling : {false, true}) {
      SCOPED_TRACE(std::string(writer.what) +
                   (dangling ? ", link to nothing" : ", link to a file"));
      test::TempDir dir;
      ::chmod(dir.path().c_str(), 0755);
      const std::string shared = dir / "shared";
      const std::string private_folder = dir / "private";
      std::filesystem::create_directory(shared);
      std::filesystem::create_directory(private_folder);
      ::chmod(shared.c_str(), 01777);
      ::chmod(private_folder.c_str(), 0700);
      const std::string victim = private_folder + (dangling ? "/new" : "/secret");
      if (!dangling) {
        test::WriteFile(victim, "root only\n");
        ::chmod(victim.c_str(), 0600);
      }
      const std::string planted = shared + "/" + writer.name;
      ASSERT_EQ(other.Do([&] { return ::symlink(victim.c_str(), planted.c_str()) == 0 ? 0 : 1; }),
                0);

      MainWindow window;
      ScriptedPresenter presenter;
      test::FillValidHeader(window, dir);
      window.TableModel().AppendRow(MakeRow({"10", "Stage Loader"}));
      window.TableModel().AppendRow(MakeRow({"20", "Stage Loader", "-x", "10"}));
      window.Document().CurrentJobFile = dir / "saved.xml";
      window.show();
      window.findChild<QAction*>(QStringLiteral("JobGraph"))->trigger();
      ASSERT_NE(window.JobGraph(), nullptr);

      presenter.files.push_back(planted);
      if (writer.asks_overwrite && !dangling) presenter.answers.push_back(MsgAnswer::Yes);
      const std::size_t before = presenter.shown.size();
      writer.write(window);

      ASSERT_GT(presenter.shown.size(), before);
      const std::string& said = presenter.shown.back().prompt;
      EXPECT_EQ(said.rfind(writer.failure, 0), 0u) << said;
      EXPECT_NE(said.find(planted), std::string::npos) << said;
      if (writer.says_why) {
        EXPECT_NE(said.find(planted + " is a link another user could have made"), std::string::npos)
            << said;
      }
      struct stat st {};
      if (dangling) {
        EXPECT_FALSE(test::FileExists(victim));
      } else {
        EXPECT_EQ(test::ReadFile(victim), "root only\n");
        ASSERT_EQ(::stat(victim.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
      }
      // The planted link is still the link it was: nothing was renamed over it either.
      ASSERT_EQ(::lstat(planted.c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode));
      EXPECT_EQ(st.st_uid, other.uid());
    }
  }
}

}  // namespace
}  // namespace zeljob
