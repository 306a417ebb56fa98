// The run record codec: the writer's text for every field, what it writes reads back the same,
// and a record with any field outside the schema's types and ranges is refused with that field
// named.
#include <gtest/gtest.h>

#include "engine/run_record.h"
#include "support/test_files.h"
#include "util/json_reader.h"

namespace zeljob {
namespace {

// A record as a finished run writes it: line 20 failed, its retry copy 30 ended OK, line 40
// was taken over from an earlier run.
RunRecord Finished() {
  RunRecord r;
  r.run_id = "TarkJob~123";
  r.job_file = "/srv/jobs/nightly.xml";
  r.job_description = "Nightly";
  r.host = "etl-01";
  r.boot_id = "b0";
  r.pid = 4242;
  r.pid_start = 987654;
  r.start = "2026-12-21T02:00:00.000+01:00";
  r.end = "2026-12-21T02:10:30.250+01:00";
  r.reported_end = "2026-12-21T02:10:30.000+01:00";
  r.state = "finished";
  r.result = "Finished with error(s)";
  r.exit_status = 1;
  r.run_folder = "/srv/log/20261221_020000/";
  r.admin_report = {"/srv/r/admin.htm", true};
  r.user_report = {"/srv/r/user.htm", false};
  // An original number of 0 marks a line of the job itself; any other value is the number of the
  // line this one is a retry copy of.
  auto line = [&](std::int32_t nr, std::int32_t original, LineState state) {
    RecordLine l;
    l.number = nr;
    l.original_number = original;
    l.description = "Step " + std::to_string(nr);
    l.type = "Stage Loader";
    l.state = state;
    l.start = r.start;
    l.end = r.end;
    l.log_file = r.run_folder + r.run_id + "_" + std::to_string(nr) + "StageLoad_Log.txt";
    l.status_file = r.run_folder + r.run_id + "_" + std::to_string(nr) + "StageLoad_Stat.txt";
    l.pgid = 5000 + nr;
    l.pgid_start = 990000 + static_cast<std::uint64_t>(nr);
    return l;
  };
  r.lines = {line(10, 0, LineState::Ok), line(20, 0, LineState::Failed),
             line(30, 20, LineState::Ok), line(40, 0, LineState::Reused)};
  r.lines[1].reason = "the status file says failure";
  // A reused line must say which run and record it was taken from: the reader refuses one without
  // taken_from.
  r.lines[3].taken_from_run_id = "TarkJob~7";
  r.lines[3].taken_from_record = "/srv/log/20261220_020000/TarkJob~7_Run.json";
  // In the struct, 0 stands for no process group. The reader refuses a 0 given as pgid in the
  // text.
  r.lines[3].pgid = 0;
  return r;
}

// Every field the writer writes, each of the record words, texts with escapes and bytes that
// are not UTF-8, the highest numbers the reader takes, and retry copies of copies.
RunRecord RichRecord() {
  RunRecord r;
  r.run_id = "TarkJob~123";
  // A hex escape in a C++ literal runs on for as long as hex digits follow, so the character after
  // \xe9 must not be one. The space here ends it.
  r.job_file = "/srv/caf\xe9 jobs/night\"ly\".xml";
  r.job_description = "Nightly \xc3\xa4 \"load\"\n\ttab \x01";
  r.host = "etl-01";
  r.boot_id = "0b1d2c3e-4f50-6172-8394-a5b6c7d8e9f0";
  r.pid = 2147483647;
  // This is below 2^53 = 9007199254740992, so even a tool that reads JSON numbers as doubles gets
  // it exactly.
  r.pid_start = 8999999999999999;
  r.executor = "slurm";
  r.start = "2026-12-21T02:00:00.000+01:00";
  r.end = "2026-12-21T02:10:30.250+01:00";
  r.reported_end = "2026-12-21T02:10:30.000-03:30";
  r.state = "stopped";
  r.result = "Finished with fatal error";
  r.exit_status = 2;
  r.run_folder = "/srv/log/20261221_020000/";
  r.admin_report = {"/srv/r/admin.htm", true};
  r.user_report = {"/srv/r/us\xe9r.htm", false};
  r.resumes_run_id = "TarkJob~7";
  r.resumes_record = "/srv/log/20261220_020000/TarkJob~7_Run.json";
  // Says which of the optional fields a line of this state gets, so that the record holds lines
  // both with and without each of them.
  struct Shape {
    LineState state;
    bool started, ended, reason, summary, group;
  };
  const Shape shapes[] = {
      {LineState::Waiting, false, false, false, true, false},
      {LineState::Running, true, false, false, false, true},
      {LineState::Ok, true, true, false, false, false},
      {LineState::Failed, true, true, true, true, false},
      {LineState::Skipped, false, false, false, false, false},
      {LineState::NotRun, false, false, false, false, false},
      {LineState::FailedToStart, true, true, true, true, false},
      {LineState::Ended, true, true, true, false, true},
      {LineState::Reused, true, true, false, false, false},
  };
  std::int32_t number = 0;
  for (const Shape& s : shapes) {
    RecordLine l;
    l.number = number += 10;
    const std::string nr = std::to_string(l.number), minute = std::to_string(number / 10);
    l.description = "Step " + nr;
    l.type = number % 20 == 0 ? "Stage Loader" : "User Batchfile";
    l.state = s.state;
    if (s.started) l.start = "2026-12-21T02:0" + minute + ":00.125+01:00";
    if (s.ended) l.end = "2026-12-21T03:0" + minute + ":59.999+01:00";
    if (s.reason) l.reason = "why " + nr + " \xff";
    l.log_file = r.run_folder + r.run_id + "_" + nr + "_Log.txt";
    l.status_file = r.run_folder + r.run_id + "_" + nr + "_Stat.txt";
    if (s.summary) l.summary_file = r.run_folder + "sum" + nr + ".txt";
    if (s.group) {
      l.pgid = 2147483647 - number;
      l.pgid_start = 8999999999999999 - static_cast<std::uint64_t>(number);
    }
    if (s.state == LineState::Reused) {
      l.taken_from_run_id = "TarkJob~7";
      l.taken_from_record = r.resumes_record;
    }
    r.lines.push_back(l);
  }
  RecordLine copy = r.lines[3];  // a copy of line 40, and a copy of that copy
  // The chain runs 100 to 32767 to 40, so a copy may have a lower number than the line it was
  // copied from. A reader that expected originals to have the lower number would refuse this
  // record.
  copy.number = 32767;
  copy.original_number = 40;
  r.lines.push_back(copy);
  copy.number = 100;
  copy.original_number = 32767;
  copy.state = LineState::Ok;
  copy.reason.clear();
  r.lines.push_back(copy);
  return r;
}

// The text of golden/rich_run_record.json is what runs have always written for that record: a
// monitoring tool or a resume of another version reads these bytes.
TEST(RunRecordCodec, TheWriterWritesEveryFieldAsRunsAlwaysHave) {
  // The comparison is byte for byte, so a change to RichRecord, to the order of the fields or to
  // an escape shows up here and needs the golden file to match.
  EXPECT_EQ(RunRecordText(RichRecord()),
            test::ReadFile(std::string(ZELJOB_TEST_SOURCE_DIR) + "/golden/rich_run_record.json"));
}

TEST(RunRecordCodec, ARichRecordReadsBackFieldForField) {
  const RunRecord written = RichRecord();
  const std::string text = RunRecordText(written);
  RunRecord read;
  RecordRefusal refusal;
  ASSERT_TRUE(ParseRunRecord(text, read, refusal)) << refusal.reason;
  EXPECT_EQ(refusal.fault, RecordFault::kNone);
  EXPECT_TRUE(read == written);
  // The comparison above only says that the records differ; this loop names the line.
  for (std::size_t i = 0; i < written.lines.size() && i < read.lines.size(); ++i)
    EXPECT_TRUE(read.lines[i] == written.lines[i]) << "line " << i;
  EXPECT_EQ(RunRecordText(read), text);
  // A line waiting for a place is waiting as far as the record goes.
  RunRecord placed = written;
  placed.lines[0].state = LineState::WaitingForPlace;
  EXPECT_EQ(RunRecordText(placed), text);
}

TEST(RunRecordReader, WhatTheWriterWritesReadsBackTheSame) {
  RunRecord running = Finished();
  // A running record has no end, reported end, result or exit status yet. They are cleared
  // together because the reader checks them against the state: a finished record with a null end
  // or exit status is refused.
  running.state = "running";
  running.end.clear();
  running.reported_end.clear();
  running.result.clear();
  running.exit_status.reset();
  running.lines[1].state = LineState::Running;
  running.lines[1].end.clear();
  running.job_file = "/srv/caf\xe9 jobs/nightly.xml";  // a path that is not UTF-8
  for (const RunRecord& written : {Finished(), running}) {
    SCOPED_TRACE(written.state);
    RunRecord read;
    std::string why;
    ASSERT_TRUE(ParseRunRecord(RunRecordText(written), read, why)) << why;
    EXPECT_EQ(RunRecordText(read), RunRecordText(written));
    EXPECT_EQ(read.lines[2].pgid, 5030);
    EXPECT_EQ(read.lines[2].pgid_start, 990030u);
    EXPECT_EQ(read.job_file, written.job_file);
  }
  // The job line each line counts for: the copy 30 counts for 20.
  RunRecord read;
  std::string why;
  ASSERT_TRUE(ParseRunRecord(RunRecordText(Finished()), read, why));
  EXPECT_EQ(JobLinesOf(read.lines), (std::vector<std::int32_t>{10, 20, 20, 40}));
}

// Each case changes one piece of the written record; the refusal names the field.
TEST(RunRecordReader, ARecordWithAnyFieldOutsideTheSchemaIsRefusedNamingIt) {
  struct Case {
    std::string from, to;  // the first `from` in the record becomes `to`
    std::string field;     // what the reason must name
  };
  const std::string stamp = "\"2026-12-21T02:00:00.000+01:00\"";
  const std::vector<Case> cases = {
      {"\"number\":10,", "\"number\":4294967306,", "lines[0].number is not a whole number from 1"},
      {"\"number\":10,", "\"number\":0,", "lines[0].number"},
      {"\"number\":10,", "\"number\":-10,", "lines[0].number"},
      {"\"number\":10,", "\"number\":10.5,", "lines[0].number"},
      {"\"number\":10,", "\"number\":\"10\",", "lines[0].number"},
      {"\"number\":30,", "\"number\":10,", "lines[2].number is 10, as lines[0].number is"},
      {"\"original_number\":20", "\"original_number\":-1", "lines[2].original_number"},
      {"\"original_number\":20", "\"original_number\":99",
       "lines[2].original_number is 99, the number of no line"},
      {"\"original_number\":20", "\"original_number\":30", "original_number leads back"},
      // 20 goes back to 30 and 30 to 20.
      {"\"number\":20,\"original_number\":0", "\"number\":20,\"original_number\":30",
       "original_number leads back"},
      {"\"state\":\"ok\"", "\"state\":\"done\"", "lines[0].state is not one of: waiting"},
      {"\"state\":\"finished\"", "\"state\":\"done\"", "state is not one of: running, finished"},
      {stamp, "\"9999-99-99T99:99:99\"", "start is not a time stamp"},
      {stamp, "\"2026-02-29T02:00:00.000+01:00\"", "start is not a time stamp"},
      {stamp, "\"2026-12-21T24:00:00.000+01:00\"", "start is not a time stamp"},
      {stamp, "\"2026-12-21T02:00:00+01:00\"", "start is not a time stamp"},
      {stamp, "\"2026-12-21T02:00:00.000+19:00\"", "start is not a time stamp"},
      {stamp, "\" 026-12-21T02:00:00.000+01:00\"", "start is not a time stamp"},
      {"\"start\":\"2026-12-21T02:00:00.000+01:00\",\"end\":\"2026-12-21T02:10:30.250+01:00\","
       "\"reason\"",
       "\"start\":\"2026-12-21T02:00:00.000+01:00\",\"end\":\"2026-13-01T00:00:00.000+01:00\","
       "\"reason\"",
       "lines[1].end is not a time stamp"},
      {"\"job_file\":\"/srv/jobs/nightly.xml\"", "\"job_file\":\"jobs/nightly.xml\"",
       "job_file is not an absolute path"},
      {"\"job_file\":\"/srv/jobs/nightly.xml\"", "\"job_file\":\"/srv/jobs/a\\u0000.xml\"",
       "job_file holds a NUL byte"},
      {"StageLoad_Log.txt\"", "StageLoad_Log.txt\\u0000\"", "lines[0].log_file holds a NUL"},
      {"\"job_file\":\"/srv/jobs/nightly.xml\"", "\"job_file\":7", "job_file is not a text"},
      {"\"pid\":4242", "\"pid\":0", "pid is not a whole number from 1 to 2147483647"},
      {"\"pid\":4242", "\"pid\":4294967297", "pid is not a whole number"},
      {"\"pid_start\":987654", "\"pid_start\":-1", "pid_start is not a whole number"},
      {"\"executor\":\"local\"", "\"executor\":\"ssh\"", "executor is not one of"},
      {"\"reported_end\":\"2026-12-21T02:10:30.000+01:00\"", "\"reported_end\":\"late\"",
       "reported_end is not a time stamp"},
      {"\"end\":\"2026-12-21T02:10:30.250+01:00\",\"reported_end\"",
       "\"end\":null,\"reported_end\"", "end is not a time stamp"},
      {"\"exit_status\":1", "\"exit_status\":3", "exit_status is not a whole number from 0 to 2"},
      {"\"exit_status\":1", "\"exit_status\":null", "exit_status is not a whole number"},
      {"\"result\":\"Finished with error(s)\"", "\"result\":\"All fine\"", "result is not one of"},
      {"\"run_id\":\"TarkJob~123\"", "\"run_id\":\"TarkJob~1\\r\\nx\"", "run_id is not a run id"},
      {"\"run_id\":\"TarkJob~7\"", "\"run_id\":\"../../x\"", "lines[3].taken_from.run_id"},
      {"\"taken_from\":{\"run_id\":\"TarkJob~7\",",
       "\"taken_from\":{\"run_id\":\"TarkJob~7\","
       "\"extra\":1,",
       "lines[3].taken_from.extra is no field"},
      {",\"taken_from\":{\"run_id\":\"TarkJob~7\",\"record\":"
       "\"/srv/log/20261220_020000/TarkJob~7_Run.json\"}",
       "", "lines[3].taken_from is missing"},
      {"\"description\":\"Step 10\"", "\"description\":\"Step 10\",\"colour\":\"red\"",
       "lines[0].colour is no field"},
      {"\"description\":\"Step 10\"", "\"description\":\"Step 10\",\"state\":\"ok\"",
       "lines[0].state is given twice"},
      {"\"job_description\"", "\"job_file\":\"/tmp/mine.xml\",\"job_description\"",
       "job_file is given twice"},
      {"\"made\":true", "\"made\":\"yes\"", "reports.admin.made is not true or false"},
      {"\"pgid_start\":990010", "\"pgid_startx\":990010", "lines[0].pgid_startx"},
      {",\"pgid_start\":990010", "", "lines[0].pgid_start is missing"},
      {"\"pgid\":5010", "\"pgid\":0", "lines[0].pgid is not a whole number"},
      {"\"lines\":[", "\"lines\":7,\"x\":[", "lines is not a list"},
      {"\"status_file\":", "\"status_filx\":", "lines[0].status_filx is no field"},
      {"\"resumes\":null", "\"resumes\":7", "resumes is not an object"},
  };
  const std::string written = RunRecordText(Finished());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to);
    const std::size_t at = written.find(c.from);
    // A case whose text is no longer in the record must stop here, since replace throws
    // std::out_of_range for npos. A change to the writer's text therefore needs these cases
    // changed too.
    ASSERT_NE(at, std::string::npos);
    // Each case starts from a fresh copy, so a refusal can come only from its own change.
    std::string text = written;
    text.replace(at, c.from.size(), c.to);
    RunRecord read;
    std::string why;
    EXPECT_FALSE(ParseRunRecord(text, read, why));
    EXPECT_NE(why.find(c.field), std::string::npos) << why;
  }
}

TEST(RunRecordReader, NotificationsReadBackAndABadOneIsRefused) {
  RunRecord told = Finished();
  // One entry was sent and has no reason, and two failed with one. The last reason holds quotes,
  // which must survive the escaping.
  told.notifications = {
      {"mail", "ops@example.org", true, ""},
      {"webhook", "https://hooks.example.org/...", false, "the server answered 500"},
      {"setting", "When", false, "the registry value When \"x\" is none"}};
  const std::string written = RunRecordText(told);
  RunRecord read;
  std::string why;
  ASSERT_TRUE(ParseRunRecord(written, read, why)) << why;
  EXPECT_EQ(read.notifications, told.notifications);
  EXPECT_EQ(RunRecordText(read), written);
  // A record without notifications leaves the member out altogether, rather than writing an empty
  // list.
  EXPECT_EQ(RunRecordText(Finished()).find("notifications"), std::string::npos);
  // Each text to replace occurs first in the first entry, as only that one is a mail, goes to this
  // address and was sent. That is why the reason must name notifications[0].
  const std::pair<std::string, std::string> bad[] = {
      {"\"what\":\"mail\"", "\"what\":\"pager\""},
      {"\"sent\":true", "\"sent\":\"yes\""},
      {"\"to\":\"ops@example.org\"", "\"to\":7"},
      {"\"to\":\"ops@example.org\",", "\"to\":\"ops@example.org\",\"cc\":\"x\","},
  };
  for (const auto& [from, to] : bad) {
    SCOPED_TRACE(to);
    std::string text = written;
    text.replace(text.find(from), from.size(), to);
    EXPECT_FALSE(ParseRunRecord(text, read, why));
    EXPECT_NE(why.find("notifications[0]."), std::string::npos) << why;
  }
}

TEST(RunRecordReader, RecordsOfAnotherFormatOrVersionAreNamedSo) {
  struct Case {
    std::string text, says;
  };
  // The format is judged before the version: a foreign format is named as such even with version
  // 1, and so is a list instead of an object. A missing version is told as none, and text that
  // breaks off is reported as no JSON.
  const std::vector<Case> cases = {
      {"{\"format\": \"something else\", \"version\": 1}", "is not a ZelJob run record"},
      {"[1, 2]", "is not a ZelJob run record"},
      {"{\"format\": \"zeljob-run\", \"version\": 2}",
       "of a version this program does not read (2; it reads 1)"},
      {"{\"format\": \"zeljob-run\"}", "of a version this program does not read (none;"},
      {"{\"format\": \"zeljob-run\", \"version\": 1", "is not a ZelJob run record (no JSON"},
  };
  for (const Case& c : cases) {
    RunRecord read;
    std::string why;
    EXPECT_FALSE(ParseRunRecord(c.text, read, why)) << c.text;
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
  }
}

// A long chain of retry copies, each of the one before, and one that closes a circle at its
// far end: both are walked once, not once for each line.
TEST(RunRecordReader, RetryChainsOfEveryLengthAreFollowedOnce) {
  RunRecord r = Finished();
  r.lines.clear();
  for (std::int32_t nr = 1; nr <= 32767; ++nr) {
    RecordLine l;
    l.number = nr;
    l.original_number = nr == 1 ? 0 : nr - 1;
    l.state = LineState::Failed;
    l.end = r.end;
    r.lines.push_back(l);
  }
  RunRecord read;
  std::string why;
  ASSERT_TRUE(ParseRunRecord(RunRecordText(r), read, why)) << why;
  const std::vector<std::int32_t> roots = JobLinesOf(read.lines);
  EXPECT_EQ(roots.front(), 1);
  EXPECT_EQ(roots.back(), 1);
  r.lines.front().original_number = 32767;
  EXPECT_FALSE(ParseRunRecord(RunRecordText(r), read, why));
  EXPECT_NE(why.find("original_number leads back to that line itself"), std::string::npos) << why;
}

// Many tiny values take many times their text in a tree: the reader stops at its budget, and
// the same values within a budget large enough are read.
TEST(RunRecordReader, TinyValuesBeyondTheMemoryBudgetAreRefused) {
  // The text is 300004 bytes long and holds 100001 empty lists. Sixteen times its length is
  // 4800064 bytes, about 48 for each inner list, and the tree needs more than that.
  std::string many = "[";
  for (int i = 0; i < 100000; ++i) many += "[],";
  many += "[]]";
  std::string error;
  EXPECT_FALSE(ParseJson(many, error, 16 * many.size()));
  EXPECT_NE(error.find("bytes of memory"), std::string::npos) << error;
  // The same text is read with 0 as the budget, so 0 means no limit, not a limit of no bytes.
  EXPECT_TRUE(ParseJson(many, error, 0));
  // Real records fit with room to spare: one whose 32767 lines hold every field, and one of
  // the smallest lines a run writes (nothing but empty texts and nulls), which has the most
  // values for its size.
  RunRecord full = Finished(), bare = Finished();
  full.lines.clear();
  bare.lines.clear();
  for (std::int32_t nr = 1; nr <= 32767; ++nr) {
    // The fourth line is used because it alone carries taken_from, whose two texts make the line
    // larger.
    RecordLine l = Finished().lines[3];
    l.number = nr;
    l.summary_file = l.log_file;
    full.lines.push_back(l);
    RecordLine b;
    b.number = nr;
    b.state = LineState::NotRun;
    bare.lines.push_back(b);
  }
  for (const RunRecord* r : {&full, &bare}) {
    const std::string text = RunRecordText(*r);
    // Only two thirds of the real budget are given, so a third is left as reserve. If a new field
    // makes a line's tree larger, this fails before real records are refused.
    EXPECT_TRUE(ParseJson(text, error, RunRecordMemoryBudget(text.size()) * 2 / 3)) << error;
  }
}

}  // namespace
}  // namespace zeljob

namespace zeljob {
namespace {

// A line with retries lists its attempts; each of their fields is checked like the line's own.
TEST(RunRecordReader, AttemptsReadBackAndAnyFieldOfThemOutsideTheSchemaIsRefused) {
  RunRecord written = Finished();
  RecordAttempt first;
  first.attempt = 1;
  first.start = "2026-12-21T02:00:00.000+01:00";
  first.end = "2026-12-21T02:00:05.000+01:00";
  first.state = LineState::Ended;
  // An attempt ended by a signal has no exit status, and the second one, which ended by itself,
  // has no signal. The missing one of the two is written as null, which the cases below rely on.
  first.signal = 15;
  first.reason = "time limit of 5 s reached";
  first.log_file = "/srv/log/a.txt";
  // The copy keeps the start and end of the first attempt; whatever differs must be set or cleared
  // below, or it would carry over.
  RecordAttempt second = first;
  second.attempt = 2;
  second.state = LineState::Ok;
  second.signal.reset();
  second.exit_status = 0;
  second.reason.clear();
  second.log_file = "/srv/log/a_Att2.txt";
  written.lines[0].attempts = {first, second};
  const std::string text = RunRecordText(written);
  RunRecord read;
  std::string why;
  ASSERT_TRUE(ParseRunRecord(text, read, why)) << why;
  EXPECT_TRUE(read.lines[0] == written.lines[0]);
  // A line without attempts reads back with an empty list, not with one made up from the line's
  // own fields.
  EXPECT_TRUE(read.lines[1].attempts.empty());
  EXPECT_EQ(RunRecordText(read), text);

  struct Case {
    std::string from, to, field;
  };
  // Attempts are numbered from 1 without gaps, so 3 in second place is refused. An attempt in the
  // list is over, so it can neither be running nor lack an end. 256 is the first value beyond an
  // exit status of 8 bits. The exit status 0 found first is the second attempt's, because the
  // run's own is 1 and the first attempt has null.
  const std::vector<Case> cases = {
      {"\"attempt\":2", "\"attempt\":3", "lines[0].attempts[1].attempt is not 2"},
      {"\"attempt\":1", "\"attempt\":0", "lines[0].attempts[0].attempt is not a whole number"},
      {"\"state\":\"ended\",\"exit_status\":null", "\"state\":\"running\",\"exit_status\":null",
       "lines[0].attempts[0].state is not one of: ok, failed"},
      {"\"signal\":15", "\"signal\":0", "lines[0].attempts[0].signal"},
      {"\"exit_status\":0,", "\"exit_status\":256,", "lines[0].attempts[1].exit_status"},
      {"\"log_file\":\"/srv/log/a.txt\"", "\"log_fil\":\"/srv/log/a.txt\"",
       "lines[0].attempts[0].log_fil is no field"},
      {"\"end\":\"2026-12-21T02:00:05.000+01:00\"", "\"end\":null",
       "lines[0].attempts[0].end is not a time stamp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to);
    const std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    std::string changed = text;
    changed.replace(at, c.from.size(), c.to);
    EXPECT_FALSE(ParseRunRecord(changed, read, why));
    EXPECT_NE(why.find(c.field), std::string::npos) << why;
  }
}

}  // namespace
}  // namespace zeljob

namespace zeljob {
namespace {

// What Slurm's accounting told: on a line and on its attempts, each member only when known; a
// record without them reads as before.
TEST(RunRecordReader, SlurmFieldsReadBackOnlyWhereKnownAndAreCheckedLikeTheRest) {
  RunRecord written = Finished();
  // Taken before any Slurm field is set, this text stands for a record that has none and is read
  // again further down.
  const std::string without = RunRecordText(written);
  SlurmStepEnd oom;
  oom.job_id = "4711";
  oom.step_id = "0";
  oom.node_list = "node[01-02]";
  oom.state = "OUT_OF_MEMORY";
  oom.exit_code = "0:125";
  oom.elapsed_s = 3;
  // This lies between 2^31 and 2^32, so it would turn negative in a signed 32-bit number.
  oom.max_rss = 4187593113;
  SlurmStepEnd ids_only;
  ids_only.job_id = "4712";
  // The attempt number is left at its default. That must be 1, as the reader accepts no other
  // number for the first attempt.
  RecordAttempt first;
  first.start = "2026-12-21T02:00:00.000+01:00";
  first.end = "2026-12-21T02:00:05.000+01:00";
  first.log_file = "/srv/log/a.txt";
  first.slurm = oom;
  written.lines[0].attempts = {first};
  written.lines[0].slurm = oom;
  written.lines[1].slurm = ids_only;
  const std::string text = RunRecordText(written);
  // Only the job id is known for this line, and the object holds just that member: unknown ones
  // are left out, not written as null.
  EXPECT_NE(text.find("\"slurm\":{\"job_id\":\"4712\"}"), std::string::npos) << text;
  RunRecord read;
  std::string why;
  ASSERT_TRUE(ParseRunRecord(text, read, why)) << why;
  EXPECT_TRUE(read.lines[0] == written.lines[0]);
  EXPECT_TRUE(read.lines[1] == written.lines[1]);
  EXPECT_EQ(RunRecordText(read), text);
  // The target still holds the record with Slurm fields from above, so the next check also shows
  // that reading leaves nothing of the earlier content on this line.
  ASSERT_TRUE(ParseRunRecord(without, read, why)) << why;
  EXPECT_FALSE(read.lines[0].slurm);

  struct Case {
    std::string from, to, field;
  };
  const std::vector<Case> cases = {
      {"\"job_id\":\"4712\"", "\"job_id\":\"\"", "lines[1].slurm.job_id is empty"},
      {"{\"job_id\":\"4712\"}", "{\"step_id\":\"0\"}", "lines[1].slurm.job_id is missing"},
      {"\"max_rss\":4187593113}", "\"max_rss\":-1}", "lines[0].attempts[0].slurm.max_rss"},
      {"\"elapsed_s\":3", "\"elapsed_s\":\"3\"", "lines[0].attempts[0].slurm.elapsed_s"},
      {"\"job_id\":\"4712\"", "\"job_id\":\"4712\",\"memory\":1", "lines[1].slurm.memory is no"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to);
    const std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    std::string changed = text;
    changed.replace(at, c.from.size(), c.to);
    EXPECT_FALSE(ParseRunRecord(changed, read, why));
    EXPECT_NE(why.find(c.field), std::string::npos) << why;
  }
}

}  // namespace
}  // namespace zeljob
