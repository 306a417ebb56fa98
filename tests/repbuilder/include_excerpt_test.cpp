/*
 * Exercises ReadIncludeExcerpt on files made for each case: small, large, sparse, without line
 * ends, binary and unreadable. A file within the limit comes back whole in the head; a larger one
 * gives a head and a tail, with left_out counting the bytes between them. If nothing can be read,
 * readable is false and problem holds the reason.
 */
#include "repbuilder/include_excerpt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_folder.h"

namespace zeljob::repbuilder {
namespace {

using testing::TestFolder;

// Both ends are included; from above to gives an empty text.
std::string NumberedLines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "log line " + std::to_string(i) + "\n";
  return text;
}

TEST(IncludeExcerpt, SmallFileIsReadWhole) {
  TestFolder dir;
  const std::string text = NumberedLines(1, 20);
  // The 20 lines are 9 of 11 bytes and 11 of 12, 231 in all, far below the limit.
  const auto e = ReadIncludeExcerpt(dir.Write("a.log", text), 4096);
  ASSERT_TRUE(e.readable) << e.problem;
  EXPECT_EQ(e.head, text);
  EXPECT_TRUE(e.tail.empty());
  EXPECT_EQ(e.left_out, 0u);
}

TEST(IncludeExcerpt, LargeFileGivesHeadAndTailCutAtLineEnds) {
  TestFolder dir;
  const std::string text = NumberedLines(1, 100000);  // about 1.7 MB
  const auto e = ReadIncludeExcerpt(dir.Write("big.log", text), 8192);
  ASSERT_TRUE(e.readable) << e.problem;
  EXPECT_EQ(e.file_size, text.size());
  EXPECT_LE(e.head.size() + e.tail.size(), 8192u);
  // Cutting at line ends may cost only a little, as a line here has at most 16 bytes; an excerpt
  // much shorter than the limit fails.
  EXPECT_GT(e.head.size() + e.tail.size(), 6000u);
  // rfind with position 0 can match only at the very start, which makes it a prefix test.
  EXPECT_EQ(e.head.rfind("log line 1\n", 0), 0u);
  EXPECT_EQ(e.head.back(), '\n');
  EXPECT_EQ(e.tail.rfind("log line ", 0), 0u);  // starts on a whole line
  EXPECT_NE(e.tail.find("log line 100000\n"), std::string::npos);
  // What is shown plus what is left out is the whole file, byte for byte.
  EXPECT_EQ(e.head.size() + e.left_out + e.tail.size(), text.size());
  // Comparing with the source bytes works because this text is plain ASCII with LF ends, which the
  // clean-up of the excerpt leaves as it is.
  EXPECT_EQ(text.substr(0, e.head.size()), e.head);
  EXPECT_EQ(text.substr(text.size() - e.tail.size()), e.tail);
}

TEST(IncludeExcerpt, HugeSparseFileIsReadOnlyAtItsEnds) {
  TestFolder dir;
  const std::string path = dir.Write("huge.log", "first line\n");
  // truncate lengthens the file without writing data, so the test needs hardly any disk space.
  ASSERT_EQ(::truncate(path.c_str(), 8LL << 30), 0);  // 8 GiB, mostly a hole
  const auto e = ReadIncludeExcerpt(path, 16384);
  ASSERT_TRUE(e.readable) << e.problem;
  EXPECT_EQ(e.file_size, 8ULL << 30);
  // 8192 is half of the limit of 16384, the head's share of raw bytes; the limit applies before
  // the clean-up makes the text longer.
  EXPECT_LE(e.head.size(), 3 * 8192u);  // NULs grow to U+FFFD, three bytes each
  EXPECT_EQ(e.head.rfind("first line\n", 0), 0u);
  EXPECT_GT(e.left_out, 8ULL << 29);
}

TEST(IncludeExcerpt, LongLineWithoutLineEndsIsCutOnCharacters) {
  TestFolder dir;
  std::string text;
  while (text.size() < 100000) text += "\xE2\x82\xAC";  // EURO signs, three bytes each
  // Half of 1000 is 500, which is 166 signs and two bytes, so a cut by bytes alone would split a
  // sign and leave U+FFFD in the text.
  const auto e = ReadIncludeExcerpt(dir.Write("euro.log", text), 1000);
  ASSERT_TRUE(e.readable);
  EXPECT_EQ(e.head.find("\xEF\xBF\xBD"), std::string::npos);
  EXPECT_EQ(e.tail.find("\xEF\xBF\xBD"), std::string::npos);
  EXPECT_EQ(e.head.size() % 3, 0u);
  EXPECT_EQ(e.tail.size() % 3, 0u);
}

TEST(IncludeExcerpt, WhatCannotBeReadSaysWhy) {
  TestFolder dir;
  std::filesystem::create_directory(dir.File("sub"));
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  const std::string secret = dir.Write("secret.txt", "not for the report");
  std::filesystem::create_symlink(secret, dir.File("link.log"));
  struct Case {
    std::string path, problem;
  } cases[] = {
      {dir.File("missing.log"), "No such file or directory"},
      {dir.File("sub"), "it is a folder"},
      {dir.File("fifo"), "it is no regular file"},      // and does not wait for a writer
      {dir.File("link.log"), "it is a symbolic link"},  // even to a regular file
      {"/dev/zero", "it is no regular file"},
      {"", "no file named"},
  };
  // The texts are compared whole, so a changed wording in the reader must be changed here too.
  for (const Case& c : cases) {
    const auto e = ReadIncludeExcerpt(c.path, 4096);
    EXPECT_FALSE(e.readable) << c.path;
    EXPECT_EQ(e.problem, c.problem) << c.path;
  }
}

TEST(IncludeExcerpt, BinaryContentBecomesValidText) {
  TestFolder dir;
  // The length 7 is given because the NUL would otherwise end the literal after "ok". NUL, FF and
  // FE become one U+FFFD each, and CR LF becomes a single LF.
  const auto e = ReadIncludeExcerpt(dir.Write("bin.log", std::string("ok\0\xFF\xFE\r\n", 7)), 4096);
  ASSERT_TRUE(e.readable);
  EXPECT_EQ(e.head, "ok\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\n");
}

}  // namespace
}  // namespace zeljob::repbuilder
