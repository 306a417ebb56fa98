// What may be an XML document by its first bytes, in every encoding a job file may have, and what
// cannot (images, binary data, plain text, empty files), and the same for files that are no
// regular files.
#include "jobfile/xml_start.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/test_files.h"

namespace zeljob {
namespace {

using namespace std::string_literals;

TEST(XmlStart, TellsXmlFromWhatCannotBeXml) {
  const std::string no_lt = "it is no XML: it does not begin with \"<\"";
  const std::string binary = "it is binary data, no XML";
  struct Case {
    const char* what;
    std::string head;
    std::string want;
  } cases[] = {
      {"a declaration", "<?xml version=\"1.0\"?><a/>", ""},
      {"blanks first", " \r\n\t<a/>", ""},
      {"UTF-8 mark", "\xef\xbb\xbf<a/>", ""},
      {"UTF-16 LE mark", "\xff\xfe<\0a\0/\0>\0"s, ""},
      {"UTF-16 BE mark", "\xfe\xff\0<\0a"s, ""},
      {"UTF-16 LE without mark", "<\0?\0x\0"s, ""},
      {"UTF-16 BE without mark, a blank first", "\0 \0<\0a"s, ""},
      {"UTF-32 LE mark", "\xff\xfe\0\0<\0\0\0"s, ""},
      {"UTF-32 BE without mark", "\0\0\0<\0\0\0a"s, ""},
      {"empty", "", "it is empty"},
      {"a PNG image", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, binary},
      {"an ELF program",
       "\x7f"
       "ELF\x02\x01\x01\0"s,
       binary},
      {"a ZIP archive", "PK\x03\x04\x14\0"s, binary},
      {"plain text", "just some notes\n", no_lt},
      {"only blanks", "   \n", no_lt},
      {"a UTF-8 mark and text", "\xef\xbb\xbfnotes", no_lt},
      {"a UTF-16 mark and text", "\xff\xfen\0o\0"s, no_lt},
  };
  for (const Case& c : cases) EXPECT_EQ(NotXmlStart(c.head), c.want) << c.what;
}

TEST(XmlStart, FilesThatAreNoRegularFilesOrNoXml) {
  test::TempDir dir;
  test::WriteFile(dir / "job.xml", "<DUZUVAZO_Job_specification/>", false);
  test::WriteFile(dir / "image.png", "\x89PNG\r\n\x1a\n\0\0"s, false);
  ASSERT_EQ(::mkfifo((dir / "fifo.xml").c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string want;
  } cases[] = {
      {dir / "job.xml", ""},
      {dir / "image.png", "it is binary data, no XML"},
      {dir / "fifo.xml", "it is no regular file"},  // and nothing waits for a writer
      {dir.path().string(), "it is a folder"},
      {dir / "missing.xml", "No such file or directory"},
  };
  for (const Case& c : cases) EXPECT_EQ(NotXmlFile(c.path), c.want) << c.path;
}

}  // namespace
}  // namespace zeljob
