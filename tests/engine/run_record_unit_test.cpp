// The run record's pieces without a run: JSON text for every kind of byte, reading it back,
// the record file's exclusive first version, and the metrics file's text format.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>

#include "engine/run_metrics.h"
#include "engine/run_record_file.h"
#include "support/test_files.h"
#include "util/json_reader.h"
#include "util/json_writer.h"
#include "util/utf8.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;

// Each pair is checked both ways: the writer must give exactly the JSON text, and parsing that
// text must give the original bytes again.
TEST(RunRecordJson, EveryByteIsWrittenAsValidJsonAndReadBackUnchanged) {
  struct Case {
    std::string text, json;
  };
  const std::vector<Case> cases = {
      {"plain /srv/a b.txt", "\"plain /srv/a b.txt\""},
      {"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
      {"tab\tcr\rlf\n", "\"tab\\tcr\\rlf\\n\""},
      {std::string("nul\0one\x01 del\x7f", 13), "\"nul\\u0000one\\u0001 del\\u007f\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
       "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      // Not UTF-8: a Latin-1 byte, a cut sequence, an overlong form, an encoded surrogate, a
      // value beyond U+10FFFF. Each stray byte becomes \udcXX.
      {"caf\xe9.xml", "\"caf\\udce9.xml\""},
      {"cut\xc3", "\"cut\\udcc3\""},
      {"\xc0\xaf", "\"\\udcc0\\udcaf\""},
      {"\xed\xa0\x80", "\"\\udced\\udca0\\udc80\""},
      {"\xf4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    JsonWriter writer;
    writer.String(c.text);
    EXPECT_EQ(writer.text(), c.json);
    std::string error;
    const std::optional<JsonValue> back = ParseJson(c.json, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->text, c.text);
  }
}

TEST(RunRecordJson, ReaderRefusesWhatIsNoJson) {
  // The last entry is balanced and follows the JSON grammar, so only a limit on nesting below 100
  // levels can refuse it.
  const std::vector<std::string> bad = {"",
                                        "{",
                                        "[1,]",
                                        "\"open",
                                        "tru",
                                        "{\"a\" 1}",
                                        "{\"a\":1} x",
                                        "01x",
                                        "\"\x01\"",
                                        std::string(100, '[') + std::string(100, ']')};
  for (const std::string& text : bad) {
    std::string error;
    EXPECT_FALSE(ParseJson(text, error)) << text;
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  const std::optional<JsonValue> v = ParseJson(
      "{\"n\": -12, \"x\": 1.5e2, \"s\": \"\\u00e9\\ud83d\\ude00\", \"a\": [true, null]}", error);
  ASSERT_TRUE(v) << error;
  EXPECT_EQ(v->IntAt("n"), -12);
  EXPECT_EQ(v->IntAt("x"), 150);
  EXPECT_EQ(v->StringAt("s"), "\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_EQ(v->Find("a")->items.size(), 2u);
}

// The record file works through a descriptor of the open folder, which is closed in TearDown,
// before the members and with them the temporary folder are destroyed.
class RecordFileTest : public ::testing::Test {
 protected:
  void SetUp() override { fd_ = ::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY); }
  void TearDown() override { ::close(fd_); }
  // Tests compare the whole set of names, so a leftover temporary file fails them whatever it is
  // called.
  std::set<std::string> Names() const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_.path())) out.insert(e.path().filename());
    return out;
  }
  test::TempDir dir_;
  int fd_ = -1;
};

TEST_F(RecordFileTest, VersionsReplaceEachOtherWithTheModeOfTheReportInputs) {
  // 0644 under this mask leaves 0640. With the common mask 022 it would stay 0644, and a file that
  // ignored the mask would pass unnoticed.
  const mode_t old_mask = ::umask(027);
  RunRecordFile file(fd_, dir_.path().string() + "/", "r.json", 0644);
  std::string why;
  // Both writes go through one object: its first creates the file, its second may replace what the
  // first made.
  ASSERT_TRUE(file.Write("first", true, why)) << why;
  ASSERT_TRUE(file.Write("second", false, why)) << why;
  ::umask(old_mask);
  EXPECT_EQ(test::ReadFile(dir_ / "r.json"), "second");
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "r.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Names(), std::set<std::string>{"r.json"});  // no temporary left
}

// A record of that name already there (or a link planted in its place) is not the run's: it
// is left as it is, and not followed.
TEST_F(RecordFileTest, FirstVersionNeverReplacesAFileOrLinkAlreadyThere) {
  test::WriteFile(dir_ / "target", "someone else's");
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "link" : "file");
    // This removes the name itself and never a link's target; on the first pass there is nothing
    // to remove.
    fs::remove(dir_ / "r.json");
    if (link)
      fs::create_symlink(dir_ / "target", dir_ / "r.json");
    else
      test::WriteFile(dir_ / "r.json", "planted");
    // A new object for each pass makes its write a first version again, although the flag passed
    // is false.
    RunRecordFile file(fd_, dir_.path().string() + "/", "r.json", 0644);
    std::string why;
    EXPECT_FALSE(file.Write("record", false, why));
    EXPECT_NE(why.find("File exists"), std::string::npos) << why;
    EXPECT_EQ(test::ReadFile(dir_ / "target"), "someone else's");
    if (!link) {
      EXPECT_EQ(test::ReadFile(dir_ / "r.json"), "planted");
    }
    EXPECT_EQ(Names(), (std::set<std::string>{"r.json", "target"}));
  }
}

// The rules `promtool check metrics` applies to the text format: HELP and TYPE before a
// metric's samples, valid names and labels, float values, no series twice, a final newline.
void ExpectPromText(const std::string& text) {
  // Returns from this helper only, before back() is called on an empty string, which would be
  // undefined.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  const std::regex help("# HELP ([a-zA-Z_:][a-zA-Z0-9_:]*) \\S.*");
  const std::regex type("# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (gauge|counter)");
  // Labels in braces are required, and a quote or backslash inside a value must be escaped. The
  // number may have a fraction but no exponent: 1797814800.000 matches, 1.8e9 does not.
  const std::regex sample(
      "([a-zA-Z_:][a-zA-Z0-9_:]*)\\{((?:[a-zA-Z_][a-zA-Z0-9_]*=\"(?:[^\"\\\\\\n]|\\\\.)*\",?)*)\\} "
      "(-?[0-9]+(?:\\.[0-9]+)?)");
  std::set<std::string> helped, typed, series, finished;
  std::string current;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    std::smatch m;
    if (std::regex_match(line, m, help)) {
      EXPECT_TRUE(helped.insert(m[1]).second) << "two HELP lines: " << line;
    } else if (std::regex_match(line, m, type)) {
      EXPECT_TRUE(typed.insert(m[1]).second) << "two TYPE lines: " << line;
      // Holds in both directions: a counter must end in _total, and a gauge must not.
      EXPECT_EQ(m[1].str().ends_with("_total"), m[2] == "counter") << line;
    } else if (std::regex_match(line, m, sample)) {
      const std::string name = m[1];
      EXPECT_TRUE(helped.count(name) && typed.count(name)) << "no HELP or TYPE before: " << line;
      // A name is finished once another name's sample follows. For samples a, b, a the second a is
      // found in the finished set and fails; HELP and TYPE lines between samples change nothing.
      if (name != current) {
        EXPECT_EQ(finished.count(name), 0u) << "samples of " << name << " apart";
        if (!current.empty()) finished.insert(current);
        current = name;
      }
      // The key holds the labels as written, so state="waiting" and state="reused" are two series
      // of one metric.
      EXPECT_TRUE(series.insert(name + "{" + m[2].str() + "}").second) << "twice: " << line;
    } else {
      ADD_FAILURE() << "not a line of the text format: " << line;
    }
  }
}

TEST(RunMetricsTest, TextHoldsTheFormatAndKeepsTheLastSuccessOfAFailedRun) {
  RunRecord ok;
  ok.start = "2026-12-21T02:00:00.000+01:00";
  ok.end = "2026-12-21T02:10:30.250+01:00";
  ok.exit_status = 0;
  ok.lines.resize(3);
  ok.lines[2].state = LineState::Reused;
  ok.job_file = "/srv/jobs/Nightly \"load\".xml";
  const std::string label =
      "zeljob_job=\"Nightly \\\"load\\\"\",job_file=\"/srv/jobs/Nightly \\\"load\\\".xml\"";
  const std::string first = RunMetricsText(ok, "");
  ExpectPromText(first);
  EXPECT_NE(first.find("zeljob_last_run_start_timestamp_seconds{" + label + "} 1797814800.000\n"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("zeljob_last_run_lines{" + label + ",state=\"waiting\"} 2\n"),
            std::string::npos);
  EXPECT_NE(first.find("zeljob_last_run_lines{" + label + ",state=\"reused\"} 1\n"),
            std::string::npos);
  EXPECT_NE(first.find("zeljob_last_success_timestamp_seconds{" + label + "} 1797815430.250\n"),
            std::string::npos);

  RunRecord failed = ok;
  failed.exit_status = 1;
  failed.end = "2026-12-22T02:00:00.000+01:00";
  const std::string second = RunMetricsText(failed, first);
  ExpectPromText(second);
  EXPECT_NE(second.find("zeljob_last_run_exit_status{" + label + "} 1\n"), std::string::npos);
  EXPECT_NE(second.find("zeljob_last_success_timestamp_seconds{" + label + "} 1797815430.250\n"),
            std::string::npos);
  // Without an earlier success there is none to tell.
  failed.job_file = "/srv/jobs/x.xml";
  EXPECT_EQ(RunMetricsText(failed, "").find("zeljob_last_success"), std::string::npos);
  ExpectPromText(RunMetricsText(failed, ""));
}

// The text format is UTF-8, label values escape only backslash, quote and LF: a byte of a job
// file's name that is not UTF-8 becomes the text \xNN, in the labels and in the file's name.
TEST(RunMetricsTest, EveryJobFileGetsItsOwnFileAndLabelsInUtf8) {
  struct Case {
    std::string job_file;
    std::string job_label;       // as the file holds it
    std::string job_file_label;  // as the file holds it
    std::string name_start;      // of the metrics file's name
  };
  const std::vector<Case> cases = {
      {"/srv/a/nightly.xml", "nightly", "/srv/a/nightly.xml", "zeljob_nightly_"},
      {"/srv/caf\xe9/Caf\xe9 load.xml", "Caf\\\\xe9 load", "/srv/caf\\\\xe9/Caf\\\\xe9 load.xml",
       "zeljob_Caf\\xe9 load_"},
      {"/srv/new\nline/a\\b\"c.xml", "a\\\\b\\\"c", "/srv/new\\nline/a\\\\b\\\"c.xml",
       "zeljob_a\\b\"c_"},
      {"/srv/caf\xc3\xa9.xml", "caf\xc3\xa9", "/srv/caf\xc3\xa9.xml", "zeljob_caf\xc3\xa9_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.job_file);
    RunRecord record;
    record.job_file = c.job_file;
    record.start = record.end = "2026-12-21T02:00:00.000+01:00";
    record.exit_status = 0;
    const std::string text = RunMetricsText(record, "");
    ExpectPromText(text);
    EXPECT_TRUE(IsValidUtf8(text)) << text;
    EXPECT_NE(text.find("zeljob_last_run_exit_status{zeljob_job=\"" + c.job_label +
                        "\",job_file=\"" + c.job_file_label + "\"} 0\n"),
              std::string::npos)
        << text;
    const std::string name = fs::path(RunMetricsPath("/var/metrics", c.job_file)).filename();
    EXPECT_TRUE(IsValidUtf8(name)) << name;
    EXPECT_TRUE(std::regex_match(name, std::regex(".*_[0-9a-f]{8}\\.prom"))) << name;
    EXPECT_EQ(name.substr(0, c.name_start.size()), c.name_start);
  }
  // One file for each job file, whichever way its path is written; and one of its own for a job
  // of the same name in another folder.
  const std::string a = RunMetricsPath("/var/metrics", "/srv/a/nightly.xml");
  EXPECT_EQ(fs::path(a).parent_path(), "/var/metrics");
  EXPECT_EQ(RunMetricsPath("/var/metrics", "/srv/b/../a/./nightly.xml"), a);
  EXPECT_NE(RunMetricsPath("/var/metrics", "/srv/b/nightly.xml"), a);
  EXPECT_EQ(MetricsJobPath("/srv//b/../a/nightly.xml"), "/srv/a/nightly.xml");
  EXPECT_EQ(MetricsJobPath("nightly.xml"), (fs::current_path() / "nightly.xml").string());
}

}  // namespace
}  // namespace zeljob
