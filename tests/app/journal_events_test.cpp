// The program's journal entries from a real run: in a mount namespace of the program's own, the
// journal's socket is a socket of the test's that reads the native protocol, or one of a
// systemd-journald the test starts itself, read back with journalctl; and a machine without a
// journal, where the program neither loads libsystemd nor says anything about it.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/run_journal.h"
#include "support/command_line_fixture.h"
#include "support/journal_socket.h"

namespace zeljob {
namespace {

using test::JournalEntry;

// Runs real jobs with the program's run folder swapped for one in the scratch folder, so that the
// test decides whether a journal listens there. Script() and WriteThreeEndsJob() build the job,
// RunPrivately() starts the program inside its private mount namespace and leaves its pid and
// standard error in the fixture for the checks. The entries come back either from a socket object
// that must exist before the program starts, or through journalctl from a journald that the test
// forks and has to stop again. Both ways expect the same eight entries in the same order.
class JournalEventsTest : public CommandLineTest {
 protected:
  void SetUp() override {
    CommandLineTest::SetUp();
    // The folder has to exist before the probe below tries to use it. A skip raised in SetUp()
    // keeps the test body from running at all.
    std::filesystem::create_directory(run_dir_);
    if (!test::PrivateRunPossible(run_dir_))
      GTEST_SKIP() << "no mount namespace of a child's own can be had here";
  }

  // A User Batchfile line running `script`; `status`: it has a status file.
  LineSpec Script(const std::string& nr, const std::string& script, bool status,
                  const std::string& wait = "") {
    LineSpec l;
    l.nr = nr;
    l.description = "Step " + nr;
    l.own_batch_file = dir_ / ("line" + nr + ".sh");
    // WriteThreeEndsJob() spells the same status file name by hand in its scripts, so a change
    // here must be made there too.
    l.int_err_file = status ? dir_ / ("status" + nr + ".txt") : "";
    l.wait = wait;
    test::WriteFile(l.own_batch_file, "#!/bin/sh\n" + script, true);
    return l;
  }

  // Three lines that end each in its own way: exit status 0 without a status file; exit status 3
  // with its status still "running"; SIGKILL.
  std::string WriteThreeEndsJob() {
    const std::string s20 = dir_ / "status20.txt", s30 = dir_ / "status30.txt";
    return WriteJob("job.xml",
                    {Script("10", "exit 0\n", false),
                     Script("20", "echo running > '" + s20 + "'\nexit 3\n", true, "10"),
                     Script("30", "echo running > '" + s30 + "'\nkill -KILL $$\n", true, "20")});
  }

  int RunPrivately(const std::string& job) {
    // journal_dir_ is read at this call, so a test that wants its own journal folder sets it
    // beforehand. The last argument runs in the child before the program does, so the test process
    // keeps its own mounts.
    const Program p = StartZeljob({job}, dir_, {}, test::PrivateRun(run_dir_, journal_dir_));
    pid_ = p.pid;
    const int status = WaitExit(p);
    stderr_ = test::ReadFile(p.stderr_path);
    return status;
  }

  std::string Id(JournalEvent e) { return std::string(JournalMessageId(e)); }

  const std::string run_dir_ = dir_ / "run";
  std::string journal_dir_;
  pid_t pid_ = -1;
  std::string stderr_;
};

TEST_F(JournalEventsTest, EveryFieldOfEachEntryOfARealRun) {
  const std::string job = WriteThreeEndsJob();
  std::vector<JournalEntry> entries;
  {
    test::JournalSocket journal(run_dir_);
    EXPECT_EQ(RunPrivately(job), 1) << stderr_;
    // Two entries for the run and two for each of three lines: 2 + 3 * 2 = 8. Waiting for "at
    // least" lets a surplus entry through to the exact count below, which then fails. The wait is
    // needed because the program's exit does not prove that the reader has taken every entry.
    EXPECT_TRUE(test::WaitFor([&] { return journal.Entries().size() >= 8; }));
    entries = journal.Entries();
    EXPECT_EQ(journal.Broken(), 0);
  }
  ASSERT_EQ(entries.size(), 8u) << stderr_;
  const std::string run_id = entries[0]["ZELJOB_RUN_ID"];
  // The run id is appended without a separator below, so this field has to end in a slash.
  const std::string folder = entries[0]["ZELJOB_RUN_FOLDER"];
  // The run's folder is the one its record is in.
  EXPECT_TRUE(test::FileExists(folder + run_id + "_Run.json")) << folder << run_id;
  EXPECT_TRUE(folder.starts_with(dir_ / "log/")) << folder;
  const JournalEntry common = {
      {"SYSLOG_IDENTIFIER", "zeljob"}, {"ZELJOB_RUN_ID", run_id}, {"ZELJOB_JOB_FILE", job}};
  // Fields in `more` are written last and win over the common ones. Entries are compared whole, so
  // a field too many fails the test just as a missing one does.
  auto entry = [&](JournalEvent kind, const std::string& priority, const std::string& message,
                   const JournalEntry& more) {
    JournalEntry e = common;
    e["MESSAGE_ID"] = Id(kind);
    e["PRIORITY"] = priority;
    e["MESSAGE"] = message;
    for (const auto& [k, v] : more) e[k] = v;
    return e;
  };
  auto line = [](const std::string& nr, const std::string& state, const JournalEntry& more) {
    JournalEntry e = {{"ZELJOB_LINE", nr},
                      {"ZELJOB_ATTEMPT", "1"},
                      {"ZELJOB_LINE_DESCRIPTION", "Step " + nr},
                      {"ZELJOB_LINE_TYPE", "User Batchfile"},
                      {"ZELJOB_STATE", state}};
    for (const auto& [k, v] : more) e[k] = v;
    return e;
  };
  // Priorities are syslog levels: 6 for starts and a good end, 4 for a failed line, 3 for a run
  // that ended with errors. A line's end carries either an exit status or a signal, not both.
  const std::vector<JournalEntry> expected = {
      entry(JournalEvent::kRunStart, "6", "ZelJob run " + run_id + " started: CLI job",
            {{"ZELJOB_STATE", "running"},
             {"ZELJOB_JOB_DESCRIPTION", "CLI job"},
             {"ZELJOB_RUN_FOLDER", folder}}),
      entry(JournalEvent::kLineStart, "6", "Job line 10 (Step 10) started",
            line("10", "running", {})),
      entry(JournalEvent::kLineEnd, "6", "Job line 10 (Step 10) ended: ok, exit status 0",
            line("10", "ok", {{"ZELJOB_EXIT_STATUS", "0"}})),
      entry(JournalEvent::kLineStart, "6", "Job line 20 (Step 20) started",
            line("20", "running", {})),
      entry(JournalEvent::kLineEnd, "4", "Job line 20 (Step 20) ended: failed, exit status 3",
            line("20", "failed", {{"ZELJOB_EXIT_STATUS", "3"}})),
      entry(JournalEvent::kLineStart, "6", "Job line 30 (Step 30) started",
            line("30", "running", {})),
      entry(JournalEvent::kLineEnd, "4", "Job line 30 (Step 30) ended: failed, ended by SIGKILL",
            line("30", "failed", {{"ZELJOB_SIGNAL", "9"}, {"ZELJOB_SIGNAL_NAME", "SIGKILL"}})),
      entry(JournalEvent::kRunEnd, "3", "ZelJob run " + run_id + " ended: Finished with error(s)",
            {{"ZELJOB_STATE", "finished"},
             {"ZELJOB_RESULT", "Finished with error(s)"},
             {"ZELJOB_EXIT_STATUS", "1"}}),
  };
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(entries[i], expected[i]) << i;
  // Beside the run's one system log entry, which stays as it was.
  const std::vector<std::string> log = log_.Drain();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("ZelJob : Finished with error(s)"), std::string::npos) << log[0];
}

TEST_F(JournalEventsTest, WithoutAJournalNothingIsLoadedAndNothingSaid) {
  struct Case {
    bool journal;
    bool loads_libsystemd;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    // A map left by the previous round would otherwise pass for this round's if the job line wrote
    // none.
    std::filesystem::remove(dir_ / "maps.txt");
    std::unique_ptr<test::JournalSocket> journal;
    if (c.journal) journal = std::make_unique<test::JournalSocket>(run_dir_);
    EXPECT_EQ(RunPrivately(WriteMapsJob()), 0) << stderr_;
    const std::string maps = test::ReadFile(dir_ / "maps.txt");
    ASSERT_FALSE(maps.empty());
    EXPECT_EQ(maps.find("libsystemd") != std::string::npos, c.loads_libsystemd) << c.journal;
    EXPECT_EQ(stderr_.find("journal"), std::string::npos) << stderr_;
    if (journal) {
      // One job line gives 2 + 2 = 4 entries.
      EXPECT_TRUE(test::WaitFor([&] { return journal->Entries().size() == 4; }));
    }
    // The reader goes first, then the folder with its socket, so that no round finds a journal
    // left by an earlier one.
    journal.reset();
    std::filesystem::remove_all(run_dir_ + "/systemd");
  }
}

// `journalctl` on the folder a journald of the test's own writes to: one run's entries, in the
// export format, parsed.
std::vector<JournalEntry> JournalctlEntries(const std::string& directory,
                                            const std::string& match) {
  // `match` reaches the shell as it stands: a caller can pass several matches parted by blanks,
  // and quotes the values itself.
  const std::string command = "journalctl --directory='" + directory + "' -o export " + match;
  FILE* out = ::popen(command.c_str(), "r");
  std::vector<JournalEntry> entries;
  if (out == nullptr) return entries;
  JournalEntry current;
  char buffer[8192];
  while (std::fgets(buffer, sizeof buffer, out) != nullptr) {
    std::string text = buffer;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // A blank line ends an entry; further blank lines add nothing, since `current` is empty by
    // then.
    if (text.empty()) {
      if (!current.empty()) entries.push_back(current);
      current.clear();
      continue;
    }
    // Only the first "=" parts name from value, so "MESSAGE=a=b" gives the value "a=b". A line
    // without one sets no field.
    const std::size_t eq = text.find('=');
    if (eq != std::string::npos) current[text.substr(0, eq)] = text.substr(eq + 1);
  }
  // The last entry counts even when no blank line follows it.
  if (!current.empty()) entries.push_back(current);
  ::pclose(out);
  return entries;
}

TEST_F(JournalEventsTest, JournalctlShowsOneRunByItsRunId) {
  const char* journald = "/lib/systemd/systemd-journald";
  if (::geteuid() != 0 || ::access(journald, X_OK) != 0)
    GTEST_SKIP() << "systemd-journald can be started here only by root, where it is installed";
  // Set before both PrivateRun() calls, here and in RunPrivately(), so that the daemon and the
  // program get the same view.
  journal_dir_ = dir_ / "var-log-journal";
  std::filesystem::create_directory(journal_dir_);
  const std::function<void()> enter = test::PrivateRun(run_dir_, journal_dir_);
  const std::string out = dir_ / "journald.out";
  const pid_t daemon = ::fork();
  ASSERT_GE(daemon, 0);
  if (daemon == 0) {
    enter();
    // The descriptor itself closes on exec, but its copies on 1 and 2 stay open for the daemon. If
    // exec fails, _exit() ends the child without running the test program's exit handlers.
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::execl(journald, journald, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const std::string socket = run_dir_ + "/systemd/journal/socket";
  // Kept and asserted only after the daemon has been stopped: an ASSERT here would return at once
  // and leave it running.
  const bool up = test::WaitFor([&] { return std::filesystem::is_socket(socket); });
  int exit_status = -1;
  if (up) exit_status = RunPrivately(WriteThreeEndsJob());
  std::string run_id;
  for (const auto& folder : std::filesystem::directory_iterator(dir_ / "log")) {
    const std::string record = test::FindInFolder(folder.path().string(), "_Run.json");
    if (!record.empty()) run_id = std::filesystem::path(record).filename().string();
  }
  // What stands before "_Run.json" in the record's file name is the run id; without a record it
  // stays empty and the query is skipped.
  run_id = run_id.substr(0, run_id.find("_Run.json"));
  const std::string directory = run_dir_ + "/log/journal";
  std::vector<JournalEntry> entries;
  if (up && !run_id.empty()) {
    // journald stores entries some time after the program sent them, so the query is repeated.
    // `entries` keeps the last answer, and the count is asserted below.
    test::WaitFor([&] {
      entries = JournalctlEntries(directory, "ZELJOB_RUN_ID='" + run_id + "'");
      return entries.size() >= 8;
    });
  }
  ::kill(daemon, SIGTERM);
  int status = 0;
  ::waitpid(daemon, &status, 0);
  ASSERT_TRUE(up) << test::ReadFile(out);
  EXPECT_EQ(exit_status, 1) << stderr_;
  ASSERT_EQ(entries.size(), 8u) << run_id << "\n" << test::ReadFile(out);
  const std::vector<std::string> kinds = {Id(JournalEvent::kRunStart), Id(JournalEvent::kLineStart),
                                          Id(JournalEvent::kLineEnd),  Id(JournalEvent::kLineStart),
                                          Id(JournalEvent::kLineEnd),  Id(JournalEvent::kLineStart),
                                          Id(JournalEvent::kLineEnd),  Id(JournalEvent::kRunEnd)};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i]["MESSAGE_ID"], kinds[i]) << i;
    EXPECT_EQ(entries[i]["SYSLOG_IDENTIFIER"], "zeljob") << i;
    EXPECT_EQ(entries[i]["_TRANSPORT"], "journal") << i;
    // Fields with a leading underscore are added by journald, not by the sender, so this ties the
    // entries to the very process that was started.
    EXPECT_EQ(entries[i]["_PID"], std::to_string(pid_)) << i;
    EXPECT_EQ(entries[i]["ZELJOB_JOB_FILE"], dir_ / "job.xml") << i;
  }
  EXPECT_EQ(entries[4]["ZELJOB_LINE"], "20");
  EXPECT_EQ(entries[4]["ZELJOB_EXIT_STATUS"], "3");
  EXPECT_EQ(entries[6]["ZELJOB_SIGNAL_NAME"], "SIGKILL");
  EXPECT_EQ(entries[7]["ZELJOB_RESULT"], "Finished with error(s)");
  // The fields filter as journalctl's matches do: the ends of this run's failed lines.
  std::vector<JournalEntry> failed = JournalctlEntries(
      directory, "ZELJOB_RUN_ID='" + run_id + "' MESSAGE_ID=" + Id(JournalEvent::kLineEnd) +
                     " ZELJOB_STATE=failed");
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_EQ(failed[0]["ZELJOB_LINE"], "20");
  EXPECT_EQ(failed[1]["ZELJOB_LINE"], "30");
}

}  // namespace
}  // namespace zeljob
