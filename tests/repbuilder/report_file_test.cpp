// The report file's temporaries: the next writer removes those a killed one left, and nothing
// else in a folder that other programs and users share.
#include "repbuilder/report_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "test_folder.h"

namespace zeljob::repbuilder {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TestFolder;

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool WriteReport(const std::string& path, const std::string& html, std::string* error = nullptr) {
  AtomicFile file;
  if (file.Open(path, ReportFileOptions())) {
    file.Write(html);
    if (file.Commit()) return true;
  }
  if (error) *error = file.error();
  return false;
}

TEST(ReportFile, RemovesOnlyItsOwnStaleTemporariesOfThatReport) {
  TestFolder dir;
  const std::string victim = dir.Write("victim.txt", "precious");
  enum Kind { kFile, kSymlink, kHardLink, kFolder, kFifo };
  struct Case {
    const char* name;
    Kind kind;
    bool removed;
  } cases[] = {
      {".admin.htm.RepBuilder.Ab12Cd", kFile, true},  // left by a killed writer
      {".admin.htm.RepBuilder.zzzzzz", kFile, true},
      {".admin.htm.Ab12Cd", kFile, false},  // the untagged form other writers use
      {".admin.htm.RepBuilder.Ab12C", kFile, false},
      {".admin.htm.RepBuilder.Ab12Cde", kFile, false},
      {".admin.htm.RepBuilder.Ab-2Cd", kFile, false},
      {".admin.htm.RepBuilder.Ab12Cd.bak", kFile, false},
      {".admin.htm.repbuilder.Ab12Cd", kFile, false},
      {"admin.htm.RepBuilder.Ab12Cd", kFile, false},
      {".user.htm.RepBuilder.Ab12Cd", kFile, false},  // another report's
      {".admin.htm.RepBuilder.Link01", kSymlink, false},
      {".admin.htm.RepBuilder.Hard01", kHardLink, false},
      {".admin.htm.RepBuilder.Dir001", kFolder, false},
      {".admin.htm.RepBuilder.Fifo01", kFifo, false},
  };
  for (const Case& c : cases) {
    const std::string path = dir.File(c.name);
    switch (c.kind) {
      case kFile:
        dir.Write(c.name, "half a report");
        break;
      case kSymlink:
        fs::create_symlink(victim, path);
        break;
      case kHardLink:
        fs::create_hard_link(victim, path);
        break;
      case kFolder:
        fs::create_directory(path);
        break;
      case kFifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
    }
  }
  ASSERT_TRUE(WriteReport(dir.File("admin.htm"), "<p>new</p>"));
  EXPECT_EQ(ReadFile(dir.File("admin.htm")), "<p>new</p>");
  for (const Case& c : cases) EXPECT_EQ(Exists(dir.File(c.name)), !c.removed) << c.name;
  EXPECT_EQ(ReadFile(victim), "precious");
}

TEST(ReportFile, LeavesTheTemporariesOfRunningWritersAndOtherUsers) {
  TestFolder dir;
  const std::string report = dir.File("admin.htm");
  // A writer still at work holds its temporary locked.
  const std::string live = dir.Write(".admin.htm.RepBuilder.Live01", "being written");
  const int live_fd = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(live_fd, 0);
  ASSERT_EQ(::flock(live_fd, LOCK_EX), 0);
  const std::string foreign = dir.Write(".admin.htm.RepBuilder.Other1", "someone else's");
  const bool as_root = ::geteuid() == 0;
  if (as_root) {
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
  }

  // Two real writers of the same report at once: neither takes the other's temporary.
  AtomicFile first;
  ASSERT_TRUE(first.Open(report, ReportFileOptions()));
  first.Write("<p>first</p>");
  ASSERT_TRUE(WriteReport(report, "<p>second</p>"));
  ASSERT_TRUE(first.Commit()) << first.error();
  EXPECT_EQ(ReadFile(report), "<p>first</p>");

  EXPECT_EQ(ReadFile(live), "being written");
  if (as_root) {
    EXPECT_TRUE(Exists(foreign));
  }
  ::close(live_fd);  // the writer is gone: its temporary is stale now
  ASSERT_TRUE(WriteReport(report, "<p>third</p>"));
  EXPECT_FALSE(Exists(live));
  if (as_root) {
    EXPECT_TRUE(Exists(foreign));
  }
}

}  // namespace
}  // namespace zeljob::repbuilder
