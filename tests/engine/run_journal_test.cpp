// The run's journal entries through RunJob on the fake executor, into a journal of the test's
// own: every field of each entry of a run with a retry copy and a failed start, a submission the
// cluster refused, a rejected run,
// the registry's switch, a journal that is not there or stops taking entries; and the message
// catalog against the ids the entries carry, read by journalctl itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/run_job.h"
#include "engine/run_journal.h"
#include "support/fake_run_fixture.h"

namespace zeljob {
namespace {

using test::Ends;
using test::FakeRun;
using test::LineSpec;
using test::Refused;
using Entry = std::map<std::string, std::string>;

// A journal in memory. Two switches decide how it answers and two counters tell how often it was
// used, so a test can tell an entry that was never offered from one that was refused. Accepted
// entries are kept in the order they were sent.
class RecordingJournal : public JournalSink {
 public:
  bool There() override {
    ++asked;
    return there;
  }
  bool Send(const std::vector<JournalField>& fields) override {
    // Counted before the refusal is decided, so `sends` also holds refused tries while `entries`
    // holds accepted ones only.
    ++sends;
    if (refuses) return false;
    Entry entry;
    for (const JournalField& f : fields) {
      // The map would let a second field of the same name overwrite the first without a trace, so
      // a double field must be caught here, before the assignment.
      EXPECT_EQ(entry.count(f.name), 0u) << f.name << " twice";
      entry[f.name] = f.value;
    }
    entries.push_back(entry);
    return true;
  }
  bool there = true;
  bool refuses = false;
  int asked = 0;
  int sends = 0;
  std::vector<Entry> entries;
};

class RunJournalTest : public test::FakeRunTest {
 protected:
  RunJournalTest() {
    // The line break is there on purpose: MESSAGE must show it as the two characters \n, while
    // ZELJOB_JOB_DESCRIPTION must carry it raw.
    description_ = "Nightly\nload";
    // The run gets a pointer to the member, so a test may assign a fresh journal to `journal_`
    // between runs, but the object itself has to stay in place.
    control_.journal = &journal_;
    control_.job_file = "/jobs/nightly.xml";
  }
  void SetUp() override {
    FakeRunTest::SetUp();
    UseRegistry("");
  }

  // The build's registry, with the Notification key's values `values` when not empty.
  void UseRegistry(const std::string& values) {
    // Values are whole .reg lines, each with its own line end. An empty string adds no
    // Notification key at all, which is not the same as a key without values.
    FakeRunTest::UseRegistry(
        values.empty() ? "" : "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Notification]\n" + values);
  }

  // What every entry of the run holds besides its own fields.
  Entry Common(const std::string& id, const std::string& priority, const std::string& message) {
    // The run id is read from the first recorded entry, so call this only after Run. Comparing
    // with it shows that an entry shares the id of the first one; it proves nothing about the
    // first entry's own id, whose prefix is tested separately.
    const std::string run_id = journal_.entries.empty() ? "" : journal_.entries[0]["ZELJOB_RUN_ID"];
    return {{"MESSAGE", message},      {"MESSAGE_ID", id},
            {"PRIORITY", priority},    {"SYSLOG_IDENTIFIER", "zeljob"},
            {"ZELJOB_RUN_ID", run_id}, {"ZELJOB_JOB_FILE", "/jobs/nightly.xml"}};
  }
  // Works on its own copy of `e`, so a base entry can be reused; where both have a field, the
  // value from `more` wins.
  Entry With(Entry e, const Entry& more) {
    for (const auto& [k, v] : more) e[k] = v;
    return e;
  }
  std::string Id(JournalEvent e) { return std::string(JournalMessageId(e)); }

  RecordingJournal journal_;
};

TEST_F(RunJournalTest, EveryEntryOfARunWithARetryCopyAndAFailedStart) {
  LineSpec l10 = Line("10", {Ends(0, "ok")});
  LineSpec l20 = Line("20", {Ends(5, "failure"), Ends(5, "ok")});
  l20.wait = "10";
  l20.repeat_on_error = "20";
  FakeRun cannot;
  cannot.fails_to_start = true;
  LineSpec l40 = Line("40", {cannot});
  l40.wait = "20";
  EXPECT_EQ(Run({l10, l20, l40}), 1);

  ASSERT_EQ(journal_.entries.size(), 9u);
  const std::string run_id = journal_.entries[0]["ZELJOB_RUN_ID"];
  EXPECT_TRUE(run_id.starts_with("TarkJob~")) << run_id;
  const Entry line10 = {{"ZELJOB_LINE", "10"},
                        {"ZELJOB_ATTEMPT", "1"},
                        {"ZELJOB_LINE_DESCRIPTION", "Step 10"},
                        {"ZELJOB_LINE_TYPE", "User Batchfile"}};
  Entry line20 = line10, copy50 = line10, line40 = line10;
  line20["ZELJOB_LINE"] = "20";
  line20["ZELJOB_LINE_DESCRIPTION"] = "Step 20";
  // The copy keeps ZELJOB_LINE 20, the line it repeats; its own number, 50, stands only in
  // ZELJOB_RETRY_COPY and in the message text.
  copy50 = With(line20, {{"ZELJOB_RETRY_COPY", "50"}, {"ZELJOB_REPEAT", "1"}});
  line40["ZELJOB_LINE"] = "40";
  line40["ZELJOB_LINE_DESCRIPTION"] = "Step 40";
  const std::string why =
      "failed to start: its program cannot be started: No such file or directory";
  // Priorities are syslog levels: 6 is info, 4 warning, 3 error. A failed line is a warning, even
  // when its repeat makes it good; the run that ends with errors is an error.
  const std::vector<Entry> expected = {
      With(Common(Id(JournalEvent::kRunStart), "6",
                  "ZelJob run " + run_id + " started: Nightly\\nload"),
           {{"ZELJOB_STATE", "running"},
            {"ZELJOB_JOB_DESCRIPTION", "Nightly\nload"},
            {"ZELJOB_RUN_FOLDER", run_folder_}}),
      With(Common(Id(JournalEvent::kLineStart), "6", "Job line 10 (Step 10) started"),
           With(line10, {{"ZELJOB_STATE", "running"}})),
      With(Common(Id(JournalEvent::kLineEnd), "6", "Job line 10 (Step 10) ended: ok"),
           With(line10, {{"ZELJOB_STATE", "ok"}})),
      With(Common(Id(JournalEvent::kLineStart), "6", "Job line 20 (Step 20) started"),
           With(line20, {{"ZELJOB_STATE", "running"}})),
      With(Common(Id(JournalEvent::kLineEnd), "4", "Job line 20 (Step 20) ended: failed"),
           With(line20, {{"ZELJOB_STATE", "failed"}})),
      With(Common(Id(JournalEvent::kLineStart), "6",
                  "Job line 20 (Step 20), repeat 1 as line 50 started"),
           With(copy50, {{"ZELJOB_STATE", "running"}})),
      With(Common(Id(JournalEvent::kLineEnd), "6",
                  "Job line 20 (Step 20), repeat 1 as line 50 ended: ok"),
           With(copy50, {{"ZELJOB_STATE", "ok"}})),
      With(Common(Id(JournalEvent::kLineEnd), "4",
                  "Job line 40 (Step 40) ended: failed to start (" + why + ")"),
           With(line40, {{"ZELJOB_STATE", "failed to start"}, {"ZELJOB_REASON", why}})),
      With(Common(Id(JournalEvent::kRunEnd), "3",
                  "ZelJob run " + run_id + " ended: Finished with error(s)"),
           {{"ZELJOB_STATE", "finished"},
            {"ZELJOB_RESULT", "Finished with error(s)"},
            {"ZELJOB_EXIT_STATUS", "1"}}),
  };
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(journal_.entries[i], expected[i]) << i;
}

// ZELJOB_ATTEMPT is the attempt of the line's retries, as its program's environment has it, and
// every attempt that starts also ends; a retry copy of the line has attempts of its own and names
// its repeat (the k of its "_Rpt<k>" files) in ZELJOB_REPEAT.
TEST_F(RunJournalTest, AttemptsAreTheLinesRetriesAndACopyNamesItsRepeat) {
  LineSpec l20 =
      Line("20", {Ends(5, "failure"), Ends(5, "failure"), Ends(5, "failure"), Ends(5, "ok")});
  l20.retries = "1";
  l20.repeat_on_error = "20";
  EXPECT_EQ(Run({l20}), 0);
  struct Seen {
    std::string message, attempt, copy, repeat;
  };
  std::vector<Seen> seen;
  for (const Entry& e : journal_.entries) {
    // The entries for the run's start and end have no line and are passed over.
    if (e.count("ZELJOB_LINE") == 0) continue;
    EXPECT_EQ(e.at("ZELJOB_LINE"), "20");
    // A dash stands for an absent field, so that it differs from a field sent with an empty value.
    auto field = [&e](const char* name) { return e.count(name) ? e.at(name) : "-"; };
    seen.push_back({e.at("MESSAGE"), field("ZELJOB_ATTEMPT"), field("ZELJOB_RETRY_COPY"),
                    field("ZELJOB_REPEAT")});
  }
  // The message names the attempt only from the second on, while ZELJOB_ATTEMPT is there from the
  // first.
  const std::vector<std::vector<std::string>> expected = {
      {"Job line 20 (Step 20) started", "1", "-", "-"},
      {"Job line 20 (Step 20) ended: failed", "1", "-", "-"},
      {"Job line 20 (Step 20), attempt 2 started", "2", "-", "-"},
      {"Job line 20 (Step 20), attempt 2 ended: failed", "2", "-", "-"},
      {"Job line 20 (Step 20), repeat 1 as line 30 started", "1", "30", "1"},
      {"Job line 20 (Step 20), repeat 1 as line 30 ended: failed", "1", "30", "1"},
      {"Job line 20 (Step 20), repeat 1 as line 30, attempt 2 started", "2", "30", "1"},
      {"Job line 20 (Step 20), repeat 1 as line 30, attempt 2 ended: ok", "2", "30", "1"},
  };
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(
        (std::vector<std::string>{seen[i].message, seen[i].attempt, seen[i].copy, seen[i].repeat}),
        expected[i])
        << i;
  }
  // The programs were told the same attempts.
  std::vector<std::string> told;
  // Takes the last variable of the environment, so this also depends on ZELJOB_ATTEMPT being put
  // there last.
  for (const auto& h : fake_.Log())
    if (h.what == "start") told.push_back(h.environment.back());
  EXPECT_EQ(told, (std::vector<std::string>{"ZELJOB_ATTEMPT=1", "ZELJOB_ATTEMPT=2",
                                            "ZELJOB_ATTEMPT=1", "ZELJOB_ATTEMPT=2"}));
}

// A submission the cluster did not take started in the journal: it ends there, waiting, with the
// limit as its reason, and the submission that follows has entries of its own.
TEST_F(RunJournalTest, ARefusedSubmissionEndsWaitingWithItsLimit) {
  // The fixture's UseRegistry adds values to the Notification key only, so the Cluster key is
  // written here directly, and before Run.
  test::WriteFile(
      dir_ / "registry.reg",
      test::ReadFile(ZELJOB_TEST_REGISTRY) +
          "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Cluster]\n\"Executor\"=\"slurm\"\n");
  EXPECT_EQ(Run({Line("10", {Refused("AssocMaxSubmitJobLimit"), Ends(5, "ok")})}), 0);
  std::vector<Entry> lines;
  for (const Entry& e : journal_.entries) {
    if (e.count("ZELJOB_LINE") == 0) continue;
    Entry seen;
    // Only these five fields are compared; the test says nothing about which attempt the second
    // submission counts as.
    for (const char* name : {"MESSAGE_ID", "MESSAGE", "PRIORITY", "ZELJOB_STATE", "ZELJOB_REASON"})
      if (e.count(name)) seen[name] = e.at(name);
    lines.push_back(seen);
  }
  const std::string why = "Slurm did not take its job (AssocMaxSubmitJobLimit)";
  const Entry started = {{"MESSAGE_ID", Id(JournalEvent::kLineStart)},
                         {"MESSAGE", "Job line 10 (Step 10) started"},
                         {"PRIORITY", "6"},
                         {"ZELJOB_STATE", "running"}};
  // Waiting is no failure: its entry has priority 6, and the line's second start looks exactly
  // like its first.
  const std::vector<Entry> expected = {
      started,
      {{"MESSAGE_ID", Id(JournalEvent::kLineEnd)},
       {"MESSAGE", "Job line 10 (Step 10) ended: waiting (" + why + ")"},
       {"PRIORITY", "6"},
       {"ZELJOB_STATE", "waiting"},
       {"ZELJOB_REASON", why}},
      started,
      {{"MESSAGE_ID", Id(JournalEvent::kLineEnd)},
       {"MESSAGE", "Job line 10 (Step 10) ended: ok"},
       {"PRIORITY", "6"},
       {"ZELJOB_STATE", "ok"}},
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(RunJournalTest, TheRunsEndCarriesItsResultAndExitStatus) {
  EXPECT_EQ(Run({Line("10", {Ends(0, "ok")})}), 0);
  // Run start, line start, line end, run end; the last is therefore entry 3.
  ASSERT_EQ(journal_.entries.size(), 4u);
  const std::string run_id = journal_.entries[0]["ZELJOB_RUN_ID"];
  EXPECT_EQ(journal_.entries[3],
            With(Common(Id(JournalEvent::kRunEnd), "6",
                        "ZelJob run " + run_id + " ended: Finished without errors"),
                 {{"ZELJOB_STATE", "finished"},
                  {"ZELJOB_RESULT", "Finished without errors"},
                  {"ZELJOB_EXIT_STATUS", "0"}}));
}

TEST_F(RunJournalTest, ARejectedRunStartsAndEndsWithItsReason) {
  EXPECT_EQ(Run({Line("10", {Ends(0, "ok")})}, "many"), 2);
  ASSERT_EQ(journal_.entries.size(), 2u);
  const std::string run_id = journal_.entries[0]["ZELJOB_RUN_ID"];
  const std::string why =
      "The job cannot be run: MaxParallelLines \"many\" is not a whole number from 1 to 32767";
  EXPECT_EQ(journal_.entries[0]["MESSAGE_ID"], Id(JournalEvent::kRunStart));
  EXPECT_EQ(journal_.entries[1],
            With(Common(Id(JournalEvent::kRunEnd), "3",
                        "ZelJob run " + run_id + " ended: Finished with fatal error (" + why + ")"),
                 {{"ZELJOB_STATE", "finished"},
                  {"ZELJOB_RESULT", "Finished with fatal error"},
                  {"ZELJOB_EXIT_STATUS", "2"},
                  {"ZELJOB_REASON", why}}));
}

TEST_F(RunJournalTest, AStoppedRunEndsStoppedWithTheStopsReason) {
  LineSpec l10 = Line("10", {Ends(1000, "ok")});
  LineSpec l20 = Line("20", {Ends(0, "ok")});
  l20.wait = "10";
  fake_.At(500, [&] { stop_.RequestByUser(); });
  EXPECT_EQ(Run({l10, l20}), 2);
  // Calling back() on an empty vector is undefined, so the test has to end here if nothing was
  // sent.
  ASSERT_FALSE(journal_.entries.empty());
  const Entry& end = journal_.entries.back();
  EXPECT_EQ(end.at("MESSAGE_ID"), Id(JournalEvent::kRunEnd));
  EXPECT_EQ(end.at("ZELJOB_STATE"), "stopped");
  EXPECT_EQ(end.at("ZELJOB_EXIT_STATUS"), "2");
  EXPECT_TRUE(end.at("ZELJOB_REASON").starts_with("The run was stopped"))
      << end.at("ZELJOB_REASON");
  // Line 20 never started: neither its start nor an end was sent.
  for (const Entry& e : journal_.entries)
    EXPECT_NE(e.count("ZELJOB_LINE") ? e.at("ZELJOB_LINE") : "", "20");
}

TEST_F(RunJournalTest, TheRegistryTurnsTheEntriesOffWithNoAlone) {
  struct Case {
    std::string values;  // of the Notification key; empty: no such key
    bool sent;
  };
  // Case and surrounding blanks do not matter for "no". An empty string, a dword 0 or a key with
  // other values only leaves the entries on.
  const Case cases[] = {
      {"", true},
      {"\"JournalEvents\"=\"no\"\n", false},
      {"\"JournalEvents\"=\" No \"\n", false},
      {"\"JournalEvents\"=\"yes\"\n", true},
      {"\"JournalEvents\"=\"\"\n", true},
      {"\"When\"=\"always\"\n", true},
      {"\"JournalEvents\"=dword:00000000\n", true},
  };
  for (const Case& c : cases) {
    UseRegistry(c.values);
    // Without a fresh journal the counts would add up over the cases: the fourth would find 8
    // entries instead of 4.
    journal_ = RecordingJournal();
    Run({Line("10", {Ends(0, "ok")})});
    EXPECT_EQ(journal_.entries.size(), c.sent ? 4u : 0u) << c.values;
  }
}

TEST_F(RunJournalTest, AJournalThatIsNotThereIsAskedOnceAndSentNothing) {
  journal_.there = false;
  Run({Line("10", {Ends(0, "ok")}), Line("20", {Ends(0, "ok")})});
  // Two lines would give six entries, yet the journal is asked a single time for the whole run.
  EXPECT_EQ(journal_.asked, 1);
  EXPECT_EQ(journal_.sends, 0);
}

TEST_F(RunJournalTest, AJournalThatRefusesAnEntryIsNotAskedAgainInTheRun) {
  journal_.refuses = true;
  // A refusing journal does not touch the outcome: the run still ends with 0.
  EXPECT_EQ(Run({Line("10", {Ends(0, "ok")}), Line("20", {Ends(0, "ok")})}), 0);
  // The one try is the first entry, which is refused; the other five are not offered.
  EXPECT_EQ(journal_.sends, 1);
}

// The catalog the package installs explains exactly the four kinds, by the ids the entries carry.
TEST(JournalCatalog, ExplainsEveryMessageIdAsJournalctlReadsIt) {
  test::TempDir root;
  std::filesystem::create_directories(root / "usr/lib/systemd/catalog");
  std::filesystem::copy_file(ZELJOB_TEST_CATALOG, root / "usr/lib/systemd/catalog/zeljob.catalog");
  // With --root the catalog database is built below the temporary folder, so the test neither
  // needs nor changes the one of the host.
  const std::string update = "journalctl --root='" + root.path().string() + "' --update-catalog";
  ASSERT_EQ(std::system(update.c_str()), 0);
  const std::string list = "journalctl --root='" + root.path().string() + "' --list-catalog";
  FILE* out = ::popen(list.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::set<std::string> listed;
  char line[512];
  while (std::fgets(line, sizeof line, out) != nullptr) {
    const std::string text = line;
    // Checked for each line read. A line longer than the buffer would arrive in pieces, and the
    // later piece would fail here.
    EXPECT_NE(text.find(" zeljob: ZelJob "), std::string::npos) << text;
    // A message id is 128 bits written as 32 hex digits, and the listing puts it at the start of
    // the line.
    listed.insert(text.substr(0, 32));
  }
  EXPECT_EQ(::pclose(out), 0);
  std::set<std::string> ids;
  for (JournalEvent e : {JournalEvent::kRunStart, JournalEvent::kLineStart, JournalEvent::kLineEnd,
                         JournalEvent::kRunEnd})
    ids.insert(std::string(JournalMessageId(e)));
  // A set drops duplicates, so four members prove that no two kinds share an id.
  EXPECT_EQ(ids.size(), 4u);
  // Equality works both ways: an id without an explanation fails, and so does an explanation for
  // an id that no entry carries.
  EXPECT_EQ(listed, ids);
}

}  // namespace
}  // namespace zeljob
