// The start of a file for a window to show: what it gives for a file longer than asked, and what
// it refuses to open at all (a link in its place, a FIFO, a folder, nothing).
#include "platform/file_start.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/test_files.h"

namespace zeljob {
namespace {

TEST(FileStart, GivesTheStartOfARegularFileAndRefusesEverythingElse) {
  test::TempDir dir;
  test::WriteFile(dir / "long.log", "0123456789");
  test::WriteFile(dir / "empty.log", "");
  ASSERT_EQ(::symlink((dir / "long.log").c_str(), (dir / "link.log").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo.log").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder.log");
  struct Case {
    const char* name;
    std::size_t max;
    const char* bytes;  // nullptr: refused
    std::uint64_t size;
    const char* why;
  } cases[] = {
      {"long.log", 4, "0123", 10, ""},
      {"long.log", 64, "0123456789", 10, ""},
      {"empty.log", 64, "", 0, ""},
      {"link.log", 64, nullptr, 0, "it is a symbolic link"},
      {"fifo.log", 64, nullptr, 0, "it is no regular file"},
      {"folder.log", 64, nullptr, 0, "it is a folder"},
      {"missing.log", 64, nullptr, 0, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " up to " + std::to_string(c.max));
    FileStart start;
    std::string why;
    const bool read = ReadFileStart(dir / c.name, c.max, start, why);
    ASSERT_EQ(read, c.bytes != nullptr) << why;
    if (read) {
      EXPECT_EQ(start.bytes, c.bytes);
      EXPECT_EQ(start.size, c.size);
    } else {
      EXPECT_EQ(why, c.why);
    }
  }
}

}  // namespace
}  // namespace zeljob
