// Which records --resume trusts, through the program run as root with another, unprivileged
// user (a numeric id no account has) planting files in a shared log folder: records others
// could have placed are refused before anything runs, a reused line takes only files of its own
// run folder, a record with a field outside the schema is refused naming it, and a huge record
// is refused without taking much memory.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "engine/run_record.h"
#include "support/other_user.h"
#include "support/resume_fixture.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOther = 64123;  // no account has it
constexpr gid_t kOtherGroup = 64123;

class ResumeTrustTest : public ResumeTest {
 protected:
  // A record that is whole and valid in every field: only where it lies can make it refused.
  static std::string PlantedRecord(const std::string& job_file) {
    RunRecord r;
    r.run_id = "TarkJob~1";
    r.job_file = job_file;
    r.host = "h";
    r.pid = 42;
    r.start = "2026-12-21T02:00:00.000+01:00";
    r.end = "2026-12-21T02:10:00.000+01:00";
    r.state = "finished";
    r.result = "Finished with error(s)";
    r.exit_status = 1;
    RecordLine l;
    l.number = 10;
    l.state = LineState::Ok;
    l.start = r.start;
    l.end = r.end;
    l.log_file = "/etc/shadow";
    r.lines.push_back(l);
    return RunRecordText(r);
  }

  // The record file as a run wrote it, changed by `change` and written back in its place.
  static void ChangeRecord(const std::string& path, const std::function<void(RunRecord&)>& change) {
    RunRecord r;
    std::string why;
    ASSERT_TRUE(ParseRunRecord(test::ReadFile(path), r, why)) << why;
    change(r);
    test::WriteFile(path, RunRecordText(r));
  }

  static RecordLine* LineOf(RunRecord& r, std::int32_t number) {
    for (RecordLine& l : r.lines) {
      if (l.number == number) return &l;
    }
    ADD_FAILURE() << "no line " << number;
    return &r.lines.front();
  }

  static bool InputNames(const std::vector<std::string>& input, const std::string& text) {
    return std::any_of(input.begin(), input.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
};

// The attacks of a user beside root's cron run, each a record root is asked to resume. Before,
// root ran the job file of theirs (its line wrote root's uid) and took line 10 as done with
// /etc/shadow as its log.
TEST_F(ResumeTrustTest, RecordsOthersCouldHavePlacedAreRefusedAndNothingRuns) {
  if (::geteuid() != 0) GTEST_SKIP() << "the attacks need root for the run and another user";
  fs::permissions(dir_.path(), fs::perms(0711));
  fs::permissions(dir_ / "log", fs::perms(01777));
  // Root's real job: line 10 a check step.
  const std::string roots_job =
      WriteJob("nightly.xml", {Tool("10", "Verify Quality", 20, Counter("10"))});
  // The other user's job, in a folder of theirs: its line writes whose uid it ran as.
  const std::string theirs = dir_ / "log/20261221_020000";
  const std::string marker = dir_ / "marker";
  const std::string script = dir_ / "evil.sh";
  test::WriteFile(script, "#!/bin/sh\nid -u > '" + marker + "'\n", true);
  LineSpec evil;
  evil.nr = "10";
  evil.own_batch_file = script;
  const std::string their_job = WriteJob("evil.xml", {evil});
  ASSERT_EQ(
      test::AsUser(kOther, kOtherGroup,
                   [&] {
                     if (::mkdir(theirs.c_str(), 0755) != 0) return 1;
                     test::WriteFile(theirs + "/TarkJob~1_Run.json", PlantedRecord(their_job));
                     test::WriteFile(theirs + "/TarkJob~2_Run.json", PlantedRecord(roots_job));
                     test::WriteFile(dir_ / "log/TarkJob~3_Run.json", PlantedRecord(their_job));
                     return 0;
                   }),
      0);
  // A run folder of root's holding a record that was given to them, and one with a link to
  // their record.
  fs::create_directories(dir_ / "log/given");
  test::WriteFile(dir_ / "log/given/TarkJob~4_Run.json", PlantedRecord(their_job));
  ASSERT_EQ(::chown((dir_ / "log/given/TarkJob~4_Run.json").c_str(), kOther, kOtherGroup), 0);
  fs::create_directories(dir_ / "log/linked");
  fs::create_symlink(theirs + "/TarkJob~1_Run.json", dir_ / "log/linked/TarkJob~5_Run.json");
  struct Case {
    std::string what, record, says;
  };
  const std::vector<Case> cases = {
      {"their folder in the shared log folder, naming their job", theirs + "/TarkJob~1_Run.json",
       "the folder " + theirs + " belongs to uid 64123, not to root"},
      {"their folder, naming root's job with /etc/shadow as a log", theirs + "/TarkJob~2_Run.json",
       "the folder " + theirs + " belongs to uid 64123, not to root"},
      {"the shared log folder itself", dir_ / "log/TarkJob~3_Run.json",
       "others may write to the folder " + (dir_ / "log")},
      {"their record in root's run folder", dir_ / "log/given/TarkJob~4_Run.json",
       "belongs to uid 64123, not to root"},
      {"a link in root's run folder to their record", dir_ / "log/linked/TarkJob~5_Run.json",
       "is a symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Program p = StartZeljob({"--resume", c.record}, dir_);
    EXPECT_EQ(WaitExit(p), 2);
    const std::string err = test::ReadFile(p.stderr_path);
    EXPECT_NE(err.find("the run cannot be resumed: the run record \"" + c.record + "\" (owner "),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_FALSE(test::FileExists(marker)) << test::ReadFile(marker);
    EXPECT_EQ(Runs("10"), 0);
  }
  // No run wrote a record: only the planted ones are there.
  EXPECT_EQ(Records(), (std::set<std::string>{
                           theirs + "/TarkJob~1_Run.json", theirs + "/TarkJob~2_Run.json",
                           dir_ / "log/TarkJob~3_Run.json", dir_ / "log/given/TarkJob~4_Run.json",
                           dir_ / "log/linked/TarkJob~5_Run.json"}));
}

// Line 10 ended OK; its earlier run's record (root's own) is changed to name other files. Each
// such line is run again and the file is in neither the new report nor the new record.
TEST_F(ResumeTrustTest, AReusedLineTakesOnlyTheFilesOfItsOwnRunFolder) {
  const std::string job =
      WriteJob("files.xml", {Tool("10", "Stage Loader", 20, Counter("10")),
                             Tool("20", "Stage Loader", 20, Counter("20"), "failure")});
  ASSERT_EQ(Run({job}), 1);
  const std::string first = *Records().begin();
  const std::string folder = fs::path(first).parent_path();
  const std::string name = fs::path(first).filename().string();
  const std::string id = name.substr(0, name.size() - std::string(kRunRecordSuffix).size());
  test::WriteFile(folder + "/theirs_Log.txt", "planted");
  test::WriteFile(folder + "/open_Log.txt", "planted");
  fs::permissions(folder + "/open_Log.txt", fs::perms(0666));
  fs::create_symlink("/etc/shadow", folder + "/link_Log.txt");
  fs::create_directories(folder + "/sub");
  test::WriteFile(folder + "/sub/deeper_Log.txt", "planted");
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((folder + "/theirs_Log.txt").c_str(), kOther, kOtherGroup), 0);
  }
  const std::string dotted = folder + "/../" + fs::path(folder).filename().string() + "/x";
  struct Case {
    std::string RecordLine::*field;
    std::string path, says;
    bool needs_root;
  };
  const std::vector<Case> cases = {
      {&RecordLine::log_file, "/etc/shadow",
       "its log file: /etc/shadow is not in that run's folder " + folder, false},
      {&RecordLine::status_file, "/etc/shadow", "its status file: /etc/shadow is not in", false},
      {&RecordLine::summary_file, "/etc/shadow", "its summary file: /etc/shadow is not in", false},
      {&RecordLine::log_file, dotted, "its log file: " + dotted + " is not in", false},
      {&RecordLine::log_file, folder + "/sub/deeper_Log.txt",
       "its log file: " + folder + "/sub/deeper_Log.txt is not in", false},
      {&RecordLine::log_file, folder + "/link_Log.txt",
       "its log file: " + folder + "/link_Log.txt is a symbolic link", false},
      {&RecordLine::log_file, folder + "/open_Log.txt",
       "its log file: others may write to " + folder + "/open_Log.txt", false},
      {&RecordLine::log_file, folder + "/theirs_Log.txt",
       "its log file: " + folder + "/theirs_Log.txt belongs to uid 64123, not to root", true},
  };
  WriteJob("files.xml", {Tool("10", "Stage Loader", 20, Counter("10")),
                         Tool("20", "Stage Loader", 20, Counter("20"))});
  int runs = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.needs_root && !root) continue;
    ChangeRecord(first, [&](RunRecord& r) {
      RecordLine* l = LineOf(r, 10);
      l->log_file = folder + "/" + id + "_10StageLoad_Log.txt";
      l->status_file = folder + "/" + id + "_10StageLoad_Stat.txt";
      l->summary_file.clear();
      l->*c.field = c.path;
    });
    const std::set<std::string> before = Records();
    Program p = StartZeljob({"--resume", first}, dir_);
    EXPECT_EQ(WaitExit(p), 0);
    const std::string err = test::ReadFile(p.stderr_path);
    EXPECT_NE(err.find("line 10 ended OK in the earlier run " + id + " (" + first +
                       "), but is started again: " + c.says),
              std::string::npos)
        << err;
    EXPECT_EQ(Runs("10"), ++runs);
    const std::string second = NewRecord(before);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(LineStates(ReadRecord(second))[10], "ok");
    EXPECT_EQ(test::ReadFile(second).find(c.path), std::string::npos);
    EXPECT_FALSE(InputNames(AdminInputOf(second), c.path));
  }
}

// A real run's record with one field changed as an attacker (or a broken disk) would: refused,
// naming the field, before the job file is loaded. Before, 4294967306 was taken as line 10 and
// the stamp was copied into the new record.
TEST_F(ResumeTrustTest, ARecordWithAFieldOutsideTheSchemaIsRefusedNamingIt) {
  const std::string job =
      WriteJob("fields.xml", {Tool("10", "Stage Loader", 20, Counter("10")),
                              Tool("20", "Stage Loader", 20, Counter("20"), "failure")});
  ASSERT_EQ(Run({job}), 1);
  const std::string first = *Records().begin();
  const std::string text = test::ReadFile(first);
  struct Case {
    std::string from, to, says;
  };
  const std::vector<Case> cases = {
      {"\"number\":10,", "\"number\":4294967306,",
       "lines[0].number is not a whole number from 1 to 32767 (4294967306)"},
      {"\"state\":\"ok\"", "\"state\":\"ok \"", "lines[0].state is not one of"},
      {"\"start\":\"", "\"start\":\"9999-99-99T99:99:99\",\"x\":\"", "start is not a time stamp"},
      {"\"job_file\":\"", "\"job_file\":\"relative/", "job_file is not an absolute path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    std::string changed = text;
    ASSERT_NE(changed.find(c.from), std::string::npos);
    changed.replace(changed.find(c.from), c.from.size(), c.to);
    test::WriteFile(first, changed);
    const std::set<std::string> before = Records();
    Program p = StartZeljob({"--resume", first}, dir_);
    EXPECT_EQ(WaitExit(p), 2);
    const std::string err = test::ReadFile(p.stderr_path);
    EXPECT_NE(
        err.find("the run cannot be resumed: \"" + first + "\" is no valid run record: " + c.says),
        std::string::npos)
        << err;
    EXPECT_EQ(Records(), before);  // no run
  }
  test::WriteFile(first, text);
  EXPECT_EQ(Runs("10"), 1);
  EXPECT_EQ(Runs("20"), 1);
}

// Records of many tiny values, one beyond the size cap and one within it: refused with little
// memory. Before, such a record took many times its size (a 200 MB one ended in bad_alloc).
TEST_F(ResumeTrustTest, AHugeRecordIsRefusedWithinLittleMemory) {
  struct Case {
    std::size_t megabytes;
    std::string says;
  };
  const std::vector<Case> cases = {
      {100, "is larger than " + std::to_string(kRunRecordMaxBytes) + " bytes"},
      {16, "bytes of memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.megabytes);
    const std::string record = dir_ / "log/TarkJob~9_Run.json";
    {
      std::string text = "{\"format\":\"zeljob-run\",\"version\":1,\"x\":[";
      const std::string chunk = [] {
        std::string s;
        for (int i = 0; i < 4096; ++i) s += "[],";
        return s;
      }();
      while (text.size() < c.megabytes << 20) text += chunk;
      text += "[]]}";
      test::WriteFile(record, text);
    }
    Program p = StartZeljob({"--resume", record}, dir_);
    const test::Outcome end = test::WaitExitWithin(p, 120, 512 * 1024);
    EXPECT_TRUE(end.ended) << "peak " << end.peak_rss_kb << " kB";
    EXPECT_EQ(end.exit_status, 2);
    const std::string err = test::ReadFile(p.stderr_path);
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    fs::remove(record);
  }
}

}  // namespace
}  // namespace zeljob
