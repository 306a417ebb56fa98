/*
 * Runs WriteFileAtomically on real files in a temporary folder and checks what is on disk
 * afterwards: content, permission bits and the number of directory entries. The entry count is
 * what reveals a leftover temporary file, both after a success and after failures.
 */
#include "repbuilder/atomic_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "test_folder.h"

namespace zeljob::repbuilder {
namespace {

using testing::ReadFile;
using testing::TestFolder;

// Counts hidden entries too, but not "." and "..", and does not go into subfolders.
std::size_t EntryCount(const std::filesystem::path& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(AtomicFile, WritesNewFileWithTheUsualMode) {
  TestFolder dir;
  // The mask belongs to the whole process, so it is fixed for the call and then put back; 0666
  // without 022 gives the 0644 expected below.
  const mode_t old_mask = ::umask(022);
  std::string error;
  EXPECT_TRUE(WriteFileAtomically(dir.File("r.htm"), "<html>", error)) << error;
  ::umask(old_mask);
  EXPECT_EQ(ReadFile(dir.File("r.htm")), "<html>");
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("r.htm").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(EntryCount(dir.path()), 1u);
}

TEST(AtomicFile, ReplacesExistingFileAndKeepsItsMode) {
  TestFolder dir;
  const std::string path = dir.Write("r.htm", "old report, longer than the new one");
  // 0640 differs from the 0644 a new file gets under the usual mask, so a mode that was not
  // carried over shows.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  std::string error;
  EXPECT_TRUE(WriteFileAtomically(path, "new", error)) << error;
  EXPECT_EQ(ReadFile(path), "new");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(AtomicFile, ReplacesTheTargetOfASymbolicLink) {
  TestFolder dir;
  const std::string target = dir.Write("real.htm", "old");
  std::filesystem::create_symlink(target, dir.File("link.htm"));
  std::string error;
  EXPECT_TRUE(WriteFileAtomically(dir.File("link.htm"), "new", error)) << error;
  // A rename onto the link's own path would turn the link into a plain file and leave the target
  // old.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.htm")));
  EXPECT_EQ(ReadFile(target), "new");
}

TEST(AtomicFile, FailureLeavesNothingBehind) {
  TestFolder dir;
  std::filesystem::create_directory(dir.File("a folder"));
  dir.Write("plain", "x");
  // In turn: the parent is missing, the target is itself a folder, and the parent is a plain file.
  const std::string cases[] = {dir.File("no such folder/r.htm"), dir.File("a folder"),
                               dir.File("plain/r.htm")};
  for (const std::string& path : cases) {
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(path, "content", error)) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
  EXPECT_EQ(EntryCount(dir.path()), 2u);  // no temporary file left
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("a folder")));
}

}  // namespace
}  // namespace zeljob::repbuilder
