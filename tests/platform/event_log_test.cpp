/*
 * Checks that entries sent with WriteEventLog reach a real syslog daemon intact, and that a failed
 * send is reported in words. The suite starts one rsyslogd in a temporary folder, and every
 * fixture test points ZELJOB_EVENTLOG_SOCKET at its socket, sends an entry and polls the daemon's
 * output file for it. Because that file is shared by the whole suite, each message carries a
 * marker of its own (m1 to m5). The failure test needs no daemon: it points the same variable at
 * paths that cannot be used. A recording presenter stands in for message boxes throughout.
 */
#include "platform/event_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/message_box.h"
#include "support/process_test_support.h"
#include "support/wait_for.h"

namespace zeljob {
namespace {

const std::string kScript = std::string(ZELJOB_SOURCE_DIR) + "/scripts/private_rsyslog.sh";

// Answers Ok at once, so a box can neither block the run nor go unnoticed: the tests count and
// inspect what was kept.
class RecordingPresenter : public MessagePresenter {
 public:
  MsgAnswer Show(const Message& message) override {
    shown.push_back(message);
    return MsgAnswer::Ok;
  }
  std::vector<Message> shown;
};

// A real rsyslogd of the test's own, on a private socket, writing a private file.
class EventLogTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    // The single quotes keep a path with blanks as one word for the shell that std::system runs.
    const std::string start = "'" + kScript + "' start '" + dir_->path().string() + "'";
    started_ = std::system(start.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    const std::string stop = "'" + kScript + "' stop '" + dir_->path().string() + "'";
    [[maybe_unused]] int rc = std::system(stop.c_str());
    delete dir_;
  }
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so a missing daemon shows up as this
    // message and not as a wait for a line that cannot come.
    ASSERT_TRUE(started_) << "rsyslogd did not start";
    setenv("ZELJOB_EVENTLOG_SOCKET", dir_->File("log.sock").c_str(), 1);
    SetMessagePresenter(&presenter_);
  }
  void TearDown() override {
    // The presenter is a member of the fixture, which gtest destroys after each test; the global
    // pointer must not outlive it.
    SetMessagePresenter(nullptr);
    unsetenv("ZELJOB_EVENTLOG_SOCKET");
  }
  // The line of the private log that carries `marker`, once rsyslogd has written it.
  static std::string LineWith(const std::string& marker) {
    std::string found;
    test::WaitFor([&] {
      // Opened anew on each poll, so the search covers the file from its start, including what the
      // daemon has added since. If nothing turns up the result stays empty, and the caller's
      // search in it fails.
      std::ifstream in(dir_->File("messages"));
      for (std::string line; std::getline(in, line);) {
        if (line.find(marker) != std::string::npos) {
          found = line;
          break;
        }
      }
      return !found.empty();
    });
    return found;
  }
  // Sends the entry; a failure fails the test with its reason.
  static bool Send(const std::string& message, std::int16_t type, std::int32_t id) {
    std::string why;
    const bool sent = WriteEventLog(message, type, id, why);
    EXPECT_TRUE(sent) << why;
    return sent;
  }
  static std::string Expected(const std::string& severity, const std::string& id,
                              const std::string& text) {
    // The pid is this process's own, since the entry is sent from within the test. ("info",
    // "8103", "x") gives "sev=info fac=user tag=ZelJob[<pid>]: msg= [EventID 8103] x".
    return "sev=" + severity + " fac=user tag=ZelJob[" + std::to_string(getpid()) +
           "]: msg= [EventID " + id + "] " + text;
  }

  static test::TempDir* dir_;
  static bool started_;
  RecordingPresenter presenter_;
};

test::TempDir* EventLogTest::dir_ = nullptr;
bool EventLogTest::started_ = false;

TEST_F(EventLogTest, InformationEntryArrivesWithIdentitySeverityIdAndText) {
  EXPECT_TRUE(Send("Job 'Nightly load m1' Finished without errors", kEventTypeInformation, 8103));
  const std::string line = LineWith("Nightly load m1");
  EXPECT_NE(line.find(Expected("info", "8103", "Job 'Nightly load m1' Finished without errors")),
            std::string::npos)
      << line;
  EXPECT_TRUE(presenter_.shown.empty());
}

TEST_F(EventLogTest, ErrorEntryCarriesErrorSeverity) {
  EXPECT_TRUE(Send("Job m2 Finished with error(s)", kEventTypeError, 8101));
  const std::string line = LineWith("Job m2 ");
  EXPECT_NE(line.find(Expected("err", "8101", "Job m2 Finished with error(s)")), std::string::npos)
      << line;
}

TEST_F(EventLogTest, MultiLineMessageArrivesWholeWithItsLineBreaksEscaped) {
  // rsyslogd escapes control characters on receipt (CR as #015, LF as #012); the whole text
  // is one entry, nothing after the first line break is lost.
  EXPECT_TRUE(Send("\r\nJob m3 result\r\nsecond line\ttabbed", kEventTypeInformation, 8103));
  // The marker stands after the first line break, so a message split there would be found without
  // its prefix and fail the comparison.
  const std::string line = LineWith("Job m3 ");
  EXPECT_NE(
      line.find(Expected("info", "8103", "#015#012Job m3 result#015#012second line#011tabbed")),
      std::string::npos)
      << line;
}

TEST_F(EventLogTest, TextBeyondAsciiArrivesUnchanged) {
  EXPECT_TRUE(Send("J\xC3\xB6rg m4 \xE2\x82\xAC", kEventTypeInformation, 8103));
  // A plain ASCII marker finds the line even if the other characters were altered, so the failure
  // can print it.
  const std::string line = LineWith(" m4 ");
  EXPECT_NE(line.find(Expected("info", "8103", "J\xC3\xB6rg m4 \xE2\x82\xAC")), std::string::npos)
      << line;
}

// Far more than one datagram can carry: the entry is cut to what the socket takes, and the mark
// of the cut comes first, where a daemon that cuts again still keeps it.
TEST_F(EventLogTest, HugeMessageIsCutWithAVisibleMark) {
  // 7 + 52428800 = 52428807 bytes, the total that the mark must name.
  const std::string message = "Job m5 " + std::string(50 * 1024 * 1024, 'd');
  EXPECT_TRUE(Send(message, kEventTypeError, 8101));
  EXPECT_TRUE(presenter_.shown.empty()) << presenter_.shown[0].prompt;
  const std::string line = LineWith("Job m5 ");
  const std::string head = Expected("err", "8101", "[message cut to ");
  // Fatal, because the offset computed next is meaningless when the head is not found.
  ASSERT_NE(line.find(head), std::string::npos) << line.substr(0, 200);
  const std::string rest = line.substr(line.find(head) + head.size());
  // What precedes this match is the kept size: "200000 of 52428807 bytes] Job m5 ddd" gives of = 6
  // and kept = 200000.
  const std::size_t of = rest.find(" of " + std::to_string(message.size()) + " bytes] Job m5 ddd");
  ASSERT_NE(of, std::string::npos) << rest.substr(0, 200);
  const std::size_t kept = std::stoul(rest.substr(0, of));
  EXPECT_GT(kept, 64u * 1024);  // as much as the socket takes, not a token
  EXPECT_LT(kept, message.size());
}

struct FailureCase {
  std::string socket;
  std::string why;
};

TEST(EventLogFailure, SaysWhatFailedWhyAndTheNumberInABoxTitledZelJob) {
  test::TempDir dir;
  test::WriteFile(dir.File("plain-file"), "");
  // 201 characters, more than the path field of a Unix socket address holds (108 bytes on Linux).
  const std::string long_name = "/" + std::string(200, 'x');
  const FailureCase table[] = {
      {dir.File("no-such-socket"), dir.File("no-such-socket") + ": No such file or directory (2)"},
      {dir.File("plain-file"), dir.File("plain-file") + ": Connection refused (111)"},
      {long_name, long_name + ": File name too long (36)"},
  };
  for (const FailureCase& c : table) {
    // New for each case, so the count of one box below belongs to this case alone.
    RecordingPresenter presenter;
    SetMessagePresenter(&presenter);
    setenv("ZELJOB_EVENTLOG_SOCKET", c.socket.c_str(), 1);
    std::string why;
    EXPECT_FALSE(WriteEventLog("Job x Finished without errors", kEventTypeInformation, 8103, why));
    EXPECT_EQ(why, "the system log entry was not written: " + c.why);
    // Sending shows nothing: the caller says when.
    EXPECT_TRUE(presenter.shown.empty());
    ShowEventLogFailure(why);
    // Reset before the fatal check: a failing ASSERT returns from the test and destroys the
    // presenter, which would leave the global pointer dangling.
    SetMessagePresenter(nullptr);
    ASSERT_EQ(presenter.shown.size(), 1u) << c.socket;
    EXPECT_EQ(presenter.shown[0].prompt, why);
    EXPECT_EQ(presenter.shown[0].title, "ZelJob");
    EXPECT_EQ(presenter.shown[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(presenter.shown[0].icon, MsgIcon::None);
  }
  unsetenv("ZELJOB_EVENTLOG_SOCKET");
}

}  // namespace
}  // namespace zeljob
