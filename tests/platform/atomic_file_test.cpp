// The atomic writer and symbolic links: a link is followed only when the running user made it or
// no one else could have put it where it is. Played as root against an unprivileged user's links
// in a shared (1777) folder, with real files.
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/other_user.h"
#include "support/test_files.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;

bool Write(const std::string& path, const std::string& text, std::string& error,
           const AtomicFileOptions& options = {}) {
  AtomicFile file;
  if (file.Open(path, options)) {
    file.Write(text);
    if (file.Commit()) return true;
  }
  error = file.error();
  return false;
}

unsigned Mode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Names in the folder that a writer's temporary would have.
int Temporaries(const std::string& folder) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(folder))
    n += e.path().filename().string().starts_with(".") ? 1 : 0;
  return n;
}

class AtomicFileLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the links of another user need root";
    ASSERT_TRUE(intruder_.ok()) << "no free user id";
    ::chmod(dir_.path().c_str(), 0755);
    for (const auto& [name, mode] : {std::pair<const char*, unsigned>{"shared", 01777},
                                     {"mine", 0755},
                                     {"group", 0775},
                                     {"theirs", 0755},
                                     {"secret", 0700}}) {
      fs::create_directory(dir_ / name);
      ASSERT_EQ(::chmod((dir_ / name).c_str(), mode), 0);
    }
    ASSERT_EQ(::chown((dir_ / "theirs").c_str(), intruder_.uid(), intruder_.gid()), 0);
  }

  // A root-only file that a write may reach only through a link it may follow.
  std::string Victim(const std::string& name) {
    const std::string path = dir_ / ("secret/" + name);
    test::WriteFile(path, "root only\n");
    ::chmod(path.c_str(), 0600);
    return path;
  }
  // The link made by the other user, from a process of theirs.
  void TheirLink(const std::string& target, const std::string& link) {
    ASSERT_EQ(intruder_.Do([&] { return ::symlink(target.c_str(), link.c_str()) == 0 ? 0 : 1; }), 0)
        << link;
  }
  // A link of theirs where they could not have made it: root made it and gave it to them.
  void TheirLinkGiven(const std::string& target, const std::string& link) {
    fs::create_symlink(target, link);
    ASSERT_EQ(::lchown(link.c_str(), intruder_.uid(), intruder_.gid()), 0);
  }

  test::TempDir dir_;
  test::OtherUser intruder_;
};

TEST_F(AtomicFileLinks, FollowsOnlyLinksNoOtherUserCouldHavePlanted) {
  enum Maker { kMe, kThemInTheirProcess, kThemGiven };
  struct Case {
    const char* what;
    const char* link;    // below the test folder
    const char* target;  // as the link holds it; "@x" is x below the test folder
    Maker maker;
    const char* write;         // the path written, below the test folder
    const char* reached;       // the file the write replaces when the link is followed
    bool exists;               // whether that file is there before
    const char* refused_link;  // the link the refusal names, "" when followed
  } cases[] = {
      {"their link in a sticky shared folder", "shared/admin.htm", "@secret/a.txt",
       kThemInTheirProcess, "shared/admin.htm", "secret/a.txt", true, "shared/admin.htm"},
      {"my own link in a sticky shared folder", "shared/own.htm", "../secret/b.txt", kMe,
       "shared/own.htm", "secret/b.txt", true, ""},
      {"their link in my folder that no one else may write to", "mine/their.htm", "@secret/c.txt",
       kThemGiven, "mine/their.htm", "secret/c.txt", true, ""},
      {"their link in their own folder", "theirs/their.htm", "@secret/d.txt", kThemInTheirProcess,
       "theirs/their.htm", "secret/d.txt", true, "theirs/their.htm"},
      {"their link in a folder of mine that my group may write to", "group/their.htm",
       "@secret/e.txt", kThemGiven, "group/their.htm", "secret/e.txt", true, "group/their.htm"},
      {"their link as a folder on the way", "shared/reports", "@secret", kThemInTheirProcess,
       "shared/reports/f.txt", "secret/f.txt", true, "shared/reports"},
      {"their dangling link", "shared/dangling.htm", "@secret/nologin", kThemInTheirProcess,
       "shared/dangling.htm", "secret/nologin", false, "shared/dangling.htm"},
      {"my own dangling link", "shared/new.htm", "@secret/new.txt", kMe, "shared/new.htm",
       "secret/new.txt", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string target = c.target;
    if (target.starts_with("@")) target = dir_ / target.substr(1);
    const std::string link = dir_ / c.link;
    const std::string written = dir_ / c.write;
    const std::string reached = dir_ / c.reached;
    if (c.exists) Victim(fs::path(reached).filename());
    if (c.maker == kMe)
      fs::create_symlink(target, link);
    else if (c.maker == kThemInTheirProcess)
      TheirLink(target, link);
    else
      TheirLinkGiven(target, link);

    std::string error;
    const bool followed = std::string(c.refused_link).empty();
    EXPECT_EQ(Write(written, "new\n", error), followed) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    if (followed) {
      EXPECT_EQ(test::ReadFile(reached), "new\n");
      // The replaced file's mode carries over; a new one gets the umask's.
      if (c.exists) {
        EXPECT_EQ(Mode(reached), 0600u);
      }
    } else {
      EXPECT_EQ(error, (dir_ / c.refused_link) + " is a link another user could have made");
      if (c.exists) {
        EXPECT_EQ(test::ReadFile(reached), "root only\n");
        EXPECT_EQ(Mode(reached), 0600u);
      } else {
        EXPECT_FALSE(fs::exists(fs::symlink_status(reached)));  // nothing made where it points
      }
    }
    EXPECT_EQ(Temporaries(fs::path(link).parent_path()), 0);
    EXPECT_EQ(Temporaries(dir_ / "secret"), 0);
  }
}

TEST_F(AtomicFileLinks, RefusedLinkChainNamesTheLinkOfTheOtherUser) {
  const std::string victim = Victim("chain.txt");
  TheirLink(victim, dir_ / "shared/theirs.htm");
  fs::create_symlink("theirs.htm", dir_ / "shared/mine.htm");
  std::string error;
  EXPECT_FALSE(Write(dir_ / "shared/mine.htm", "new\n", error));
  EXPECT_EQ(error, (dir_ / "shared/theirs.htm") + " is a link another user could have made");
  EXPECT_EQ(test::ReadFile(victim), "root only\n");
}

// The mode of a launcher is set on the temporary: it reaches the file the write replaces and
// never a file that the path names after the rename.
TEST(AtomicFileMode, GivenModeIsSetBeforeTheRename) {
  test::TempDir dir;
  const mode_t old_mask = ::umask(077);
  std::string error;
  AtomicFileOptions options;
  options.mode = 0755;
  const std::string fresh = dir / "new.sh";
  const bool made = Write(fresh, "#!/bin/sh\n", error, options);
  const std::string kept = dir / "old.sh";
  test::WriteFile(kept, "old");
  ::chmod(kept.c_str(), 0600);
  const std::string real = dir / "real.sh";
  test::WriteFile(real, "old");
  ::chmod(real.c_str(), 0640);
  fs::create_symlink("real.sh", dir / "link.sh");
  const bool replaced = Write(kept, "#!/bin/sh\n", error, options);
  const bool through_link = Write(dir / "link.sh", "#!/bin/sh\n", error, options);
  ::umask(old_mask);
  ASSERT_TRUE(made && replaced && through_link) << error;
  EXPECT_EQ(Mode(fresh), 0755u);
  EXPECT_EQ(Mode(kept), 0755u);
  EXPECT_EQ(Mode(real), 0755u);
  EXPECT_TRUE(fs::is_symlink(dir / "link.sh"));
  EXPECT_EQ(test::ReadFile(real), "#!/bin/sh\n");
}

}  // namespace
}  // namespace zeljob
