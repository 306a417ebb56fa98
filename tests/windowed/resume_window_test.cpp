// Resuming from the window: the run monitor's "Run Failed Lines Again" and File, "Resume Run
// ...", each in a new monitor, with the job file as saved; nothing is saved by either.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QAction>
#include <QPushButton>
#include <QTreeWidget>

#include "engine/resume_lock.h"
#include "platform/process_probe.h"
#include "run_window_fixture.h"
#include "support/engine_test_support.h"
#include "support/other_user.h"
#include "support/run_record_fixture.h"
#include "window_support.h"
#include "windowed/run_history_window.h"
#include "windowed/run_monitor.h"
#include "windowed/run_session.h"

namespace zeljob {
namespace {

using test::Line;
using test::MakeRow;
using testing::ScriptedPresenter;

class ResumeFromWindow : public test::RunWindowFixture {
 protected:
  void SetUp() override {
    RunWindowFixture::SetUp();
    // Line 20 fails until the job file is mended on disk.
    for (const Line& l :
         {Line("10", "Stage Loader", "-sleep 50 -failuntil 1 -counter " + Counter("10")),
          Line("20", "Hierarchy Purge",
               "-sleep 50 -failuntil 1 -counter " + Counter("20") + " -outcome failure", "10")})
      window_.TableModel().AppendRow(MakeRow(l));
    presenter_.files.push_back(dir_ / "job.xml");
    window_.SaveJobAs();
  }

  std::string Counter(const std::string& nr) const { return dir_ / ("count" + nr); }
  int Runs(const std::string& nr) const { return std::atoi(test::ReadFile(Counter(nr)).c_str()); }
  void MendJobFile() const {
    std::string xml = test::ReadFile(dir_ / "job.xml");
    xml.replace(xml.find(" -outcome failure"), 17, "");
    test::WriteFile(dir_ / "job.xml", xml);
  }
  RunSession* Execute() {
    presenter_.answers.push_back(MsgAnswer::Ok);
    window_.findChild<QAction*>("ExecuteJob")->trigger();
    RunSession* run = window_.Runs().back();
    EXPECT_TRUE(test::WaitUntil([&] { return !run->Running(); }));
    return run;
  }
  // The newest run, once it has ended.
  RunSession* AwaitNewRun(std::size_t before) {
    EXPECT_EQ(window_.Runs().size(), before + 1);
    if (window_.Runs().size() != before + 1) return nullptr;
    RunSession* run = window_.Runs().back();
    EXPECT_TRUE(test::WaitUntil([&] { return !run->Running(); }));
    return run;
  }
  // The question before a resume names the job file and the run of `record`.
  void ExpectResumeQuestion(const std::string& record) const {
    ASSERT_FALSE(presenter_.shown.empty());
    const Message& asked = presenter_.shown.back();
    const std::string name = std::filesystem::path(record).filename().string();
    const std::string run_id = name.substr(0, name.size() - std::string("_Run.json").size());
    EXPECT_EQ(asked.prompt, "Run the job file " + (dir_ / "job.xml") +
                                " again, without the lines that ended OK in its run " + run_id +
                                " ?");
    EXPECT_EQ(asked.title, "Resume Run");
    EXPECT_EQ(asked.buttons, MsgButtons::OkCancel);
    EXPECT_EQ(asked.icon, MsgIcon::None);
  }
  static std::vector<std::string> States(const RunSession& run) {
    std::vector<std::string> out;
    for (const MonitorLine& l : run.Progress().Lines())
      out.push_back(std::to_string(l.number) + " " + LineStateText(l.state));
    return out;
  }
};

TEST_F(ResumeFromWindow, RunFailedLinesAgainRunsTheSavedJobWithoutItsOkLines) {
  RunSession* first = Execute();
  ASSERT_EQ(first->Progress().StatusText(), "Finished with error(s)");
  auto* again = window_.MonitorOf(first)->findChild<QPushButton*>("RunFailedLinesAgain");
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->isVisible());
  EXPECT_EQ(again->text(), "Run Failed Lines Again");

  MendJobFile();
  const std::string saved = test::ReadFile(dir_ / "job.xml");
  presenter_.answers.push_back(MsgAnswer::Ok);
  again->click();
  ExpectResumeQuestion(first->RecordPath());
  RunSession* second = AwaitNewRun(1);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(window_.MonitorOf(second), nullptr);
  EXPECT_NE(window_.MonitorOf(second), window_.MonitorOf(first));
  EXPECT_EQ(second->Progress().StatusText(), "Finished without errors");
  EXPECT_EQ(States(*second), (std::vector<std::string>{"10 reused", "20 OK"}));
  EXPECT_NE(second->Progress().Lines()[0].note.find("taken from the earlier run"),
            std::string::npos);
  EXPECT_EQ(Runs("10"), 1);
  EXPECT_EQ(Runs("20"), 2);
  // Nothing was saved: the file is as mended, the window still holds the failing options.
  EXPECT_EQ(test::ReadFile(dir_ / "job.xml"), saved);
  EXPECT_NE(window_.Document().Table.RowAt(1)[kColOptions].Text().find("-outcome failure"),
            std::string::npos);
  EXPECT_FALSE(window_.MonitorOf(second)
                   ->findChild<QPushButton*>("RunFailedLinesAgain")
                   ->isVisible());  // a run without errors has nothing to run again
}

TEST_F(ResumeFromWindow, FileResumeRunChoosesARecordAndSaysWhyOneCannotBeResumed) {
  RunSession* first = Execute();
  const std::string record = first->RecordPath();
  ASSERT_TRUE(test::FileExists(record)) << record;

  std::filesystem::create_directory(dir_ / "empty");
  presenter_.files.push_back(dir_ / "empty");
  window_.findChild<QAction*>("ResumeRun")->trigger();
  EXPECT_EQ(window_.Runs().size(), 1u);
  ASSERT_FALSE(presenter_.shown.empty());
  EXPECT_EQ(presenter_.shown.back().title, "Resume Run");
  EXPECT_EQ(presenter_.shown.back().prompt.rfind("The run cannot be resumed: the folder ", 0), 0u)
      << presenter_.shown.back().prompt;
  EXPECT_EQ(presenter_.requests.back().title, "Resume Run");

  EXPECT_EQ(presenter_.requests.back().initial_folder, dir_ / "log");  // the job's log folder

  // Cancel at the question: no run.
  presenter_.files.push_back(record);
  presenter_.answers.push_back(MsgAnswer::Cancel);
  window_.findChild<QAction*>("ResumeRun")->trigger();
  ExpectResumeQuestion(record);
  EXPECT_EQ(window_.Runs().size(), 1u);

  MendJobFile();
  presenter_.files.push_back(record);
  presenter_.answers.push_back(MsgAnswer::Ok);
  window_.findChild<QAction*>("ResumeRun")->trigger();
  ExpectResumeQuestion(record);
  RunSession* second = AwaitNewRun(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Progress().StatusText(), "Finished without errors");
  EXPECT_EQ(Runs("10"), 1);
  EXPECT_EQ(Runs("20"), 2);
}

// One resume of a record at a time, the editor's as well: while another resume holds the
// record, the window's is refused naming that one's pid; the window's own holds it for its run
// and lets go of it afterwards.
TEST_F(ResumeFromWindow, ARecordThatAnotherResumeHoldsIsNotResumedAgain) {
  RunSession* first = Execute();
  const std::string record = first->RecordPath();
  MendJobFile();
  {
    ResumeLock other;
    std::string why;
    ASSERT_TRUE(other.Take(record, why)) << why;
    presenter_.files.push_back(record);
    window_.findChild<QAction*>("ResumeRun")->trigger();
    EXPECT_EQ(window_.Runs().size(), 1u);
    ASSERT_FALSE(presenter_.shown.empty());
    EXPECT_EQ(presenter_.shown.back().title, "Resume Run");
    EXPECT_NE(presenter_.shown.back().prompt.find("another resume of it is going on (pid " +
                                                  std::to_string(::getpid()) + ")"),
              std::string::npos)
        << presenter_.shown.back().prompt;
  }
  presenter_.files.push_back(record);
  presenter_.answers.push_back(MsgAnswer::Ok);
  window_.findChild<QAction*>("ResumeRun")->trigger();
  ExpectResumeQuestion(record);
  RunSession* second = AwaitNewRun(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Progress().StatusText(), "Finished without errors");
  EXPECT_EQ(Runs("20"), 2);
  // The window keeps its runs; the ended one's hold on the record must not outlive its run.
  ResumeLock after;
  std::string why;
  EXPECT_TRUE(after.Take(record, why)) << why;
}

// Run History's "Resume Run" resumes the chosen run's record; a run that still goes (here one
// recorded by this very process) cannot be resumed, and the button says why.
TEST_F(ResumeFromWindow, RunHistoryResumesTheChosenRun) {
  RunSession* first = Execute();
  ASSERT_EQ(first->Progress().StatusText(), "Finished with error(s)");
  const std::string going_folder = dir_ / "log/20990101_000000";
  std::filesystem::create_directories(going_folder);
  std::string going = test::Record(dir_ / "job.xml", "2099-01-01T00:00:00.000+00:00", nullptr,
                                   "running", nullptr, {});
  going.replace(going.find("\"host\": \"h\", \"pid\": 42"), 22,
                "\"host\": \"" + HostName() + "\", \"boot_id\": \"" + BootId() +
                    "\", \"pid\": " + std::to_string(getpid()) +
                    ", \"pid_start\": " + std::to_string(ProcessStartTicks(getpid()).value_or(0)));
  test::WriteFile(going_folder + "/TarkJob~00_Run.json", going);

  window_.findChild<QAction*>("RunHistory")->trigger();
  RunHistoryWindow* history = window_.RunHistory();
  ASSERT_NE(history, nullptr);
  ASSERT_TRUE(test::WaitUntil([&] { return !history->Reading(); }));
  ASSERT_EQ(history->Runs()->topLevelItemCount(), 2);
  auto* resume = history->findChild<QPushButton*>("HistoryResumeRun");
  ASSERT_NE(resume, nullptr);
  EXPECT_EQ(resume->text(), "Resume Run");
  history->SelectRun(0);  // the run that still goes
  EXPECT_FALSE(resume->isEnabled());
  EXPECT_EQ(resume->toolTip().toStdString(),
            "The run still goes (pid " + std::to_string(getpid()) + " on " + HostName() + ").");
  history->SelectRun(1);
  ASSERT_TRUE(resume->isEnabled());

  MendJobFile();
  presenter_.answers.push_back(MsgAnswer::Ok);
  resume->click();
  ExpectResumeQuestion(first->RecordPath());
  RunSession* second = AwaitNewRun(1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Progress().StatusText(), "Finished without errors");
  EXPECT_EQ(States(*second), (std::vector<std::string>{"10 reused", "20 OK"}));
  EXPECT_EQ(Runs("10"), 1);
  EXPECT_EQ(Runs("20"), 2);
  for (const Message& m : presenter_.shown)
    EXPECT_EQ(m.prompt.rfind("The run cannot be resumed", 0), std::string::npos) << m.prompt;
}

// Run History listed a run; then its record was rewritten to name another job file. Resume
// reads the record once more through the record rule and refuses what it no longer listed:
// neither job runs.
TEST_F(ResumeFromWindow, RunHistoryRefusesARecordThatChangedSinceItWasListed) {
  RunSession* first = Execute();
  ASSERT_EQ(first->Progress().StatusText(), "Finished with error(s)");
  const std::string record = first->RecordPath();
  window_.findChild<QAction*>("RunHistory")->trigger();
  RunHistoryWindow* history = window_.RunHistory();
  ASSERT_NE(history, nullptr);
  ASSERT_TRUE(test::WaitUntil([&] { return !history->Reading(); }));
  ASSERT_EQ(history->Runs()->topLevelItemCount(), 1);
  auto* resume = history->findChild<QPushButton*>("HistoryResumeRun");
  ASSERT_TRUE(resume->isEnabled());

  // Another job whose only line counts its starts elsewhere.
  std::string other = test::ReadFile(dir_ / "job.xml");
  for (const char* nr : {"10", "20"}) {
    const std::string from = Counter(nr);
    other.replace(other.find(from), from.size(), dir_ / (std::string("other") + nr));
  }
  test::WriteFile(dir_ / "other.xml", other);
  std::string text = test::ReadFile(record);
  const std::string named = "\"job_file\":\"" + (dir_ / "job.xml") + "\"";
  ASSERT_NE(text.find(named), std::string::npos) << text;
  text.replace(text.find(named), named.size(), "\"job_file\":\"" + (dir_ / "other.xml") + "\"");
  test::WriteFile(record, text);

  resume->click();
  EXPECT_EQ(window_.Runs().size(), 1u);
  ASSERT_FALSE(presenter_.shown.empty());
  EXPECT_EQ(presenter_.shown.back().title, "Resume Run");
  EXPECT_EQ(presenter_.shown.back().prompt,
            "The run cannot be resumed: the run record " + record +
                " has changed since Run History listed it; refresh the list (F5) and look again");
  EXPECT_EQ(presenter_.shown.back().icon, MsgIcon::Critical);
  EXPECT_EQ(Runs("10"), 1);
  EXPECT_EQ(Runs("20"), 1);
  EXPECT_FALSE(test::FileExists(dir_ / "other10"));
  EXPECT_FALSE(test::FileExists(dir_ / "other20"));
}

// File, "Resume Run ..." in a log file directory everyone may write to: a record that another
// user placed there, or that is no plain file of root's, is refused with the reason, before any
// question, and nothing runs.
TEST_F(ResumeFromWindow, FileResumeRunRefusesRecordsOfOtherUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "playing another user needs root";
  const test::OtherUser other;
  ASSERT_TRUE(other.ok());
  const std::string uid = "uid " + std::to_string(other.uid());
  RunSession* first = Execute();
  const std::string record = first->RecordPath();
  const std::string log = dir_ / "log";
  ::chmod(dir_.path().c_str(), 0755);
  ::chmod(log.c_str(), 01777);
  const std::string planted_text = test::ReadFile(record);
  const std::string theirs = log + "/20990101_000000/TarkJob~66_Run.json";
  ASSERT_EQ(other.Do([&] {
    if (::mkdir((log + "/20990101_000000").c_str(), 0755) != 0) return 1;
    test::WriteFile(theirs, planted_text);
    return 0;
  }),
            0);
  const std::string fifo = log + "/20990102_000000/TarkJob~67_Run.json";
  std::filesystem::create_directory(log + "/20990102_000000");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  struct Case {
    std::string chosen;
    std::string reason;
  } cases[] = {
      {theirs, "the folder " + log + "/20990101_000000 belongs to " + uid + ", not to root"},
      {log + "/20990101_000000", "the folder " + log + "/20990101_000000 belongs to " + uid},
      {fifo, fifo + " is no regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    presenter_.files.push_back(c.chosen);
    const std::size_t before = presenter_.shown.size();
    window_.findChild<QAction*>("ResumeRun")->trigger();
    ASSERT_EQ(presenter_.shown.size(), before + 1);
    const std::string& said = presenter_.shown.back().prompt;
    EXPECT_EQ(said.rfind("The run cannot be resumed: ", 0), 0u) << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    EXPECT_EQ(window_.Runs().size(), 1u);
  }
  EXPECT_EQ(Runs("10"), 1);
  EXPECT_EQ(Runs("20"), 1);
  std::filesystem::remove_all(log + "/20990101_000000");
}

}  // namespace
}  // namespace zeljob
