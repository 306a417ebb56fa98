// Sending a run's notifications within their time: a server that never answers, programs that
// never end, and a stop request that ends them all; what each says when it fails.
#include "engine/run_notification.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/notify_servers.h"
#include "support/test_files.h"

namespace zeljob {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Builds the failed run that the tests here hand to NotifyOfRun, which sends by mail, command and
// webhook and returns one entry for each sending it tried. Several values come back word for word
// in the environment test, such as the run id, job file, result and exit status, so a change here
// needs one there too.
RunRecord FailedRun() {
  RunRecord r;
  r.run_id = "TarkJob~42";
  r.job_file = "/srv/jobs/nightly.xml";
  r.job_description = "Nightly";
  r.host = "db1";
  r.start = "2027-01-02T02:00:00.000+01:00";
  r.end = "2027-01-02T02:10:00.000+01:00";
  r.state = "finished";
  r.result = "Finished with error(s)";
  r.exit_status = 1;
  RecordLine line;
  line.number = 10;
  line.description = "Load";
  line.type = "User Batchfile";
  line.state = LineState::Failed;
  line.reason = "exit status 3";
  r.lines.push_back(line);
  return r;
}

class RunNotificationTest : public ::testing::Test {
 protected:
  // A script that takes its time: it never ends by itself within a test.
  std::string Hanging() {
    const std::string path = dir_ / "hangs.sh";
    // The exec puts sleep in the place of the shell, so ending the started process ends the sleep
    // itself and leaves no child behind.
    test::WriteFile(path, "#!/bin/sh\nexec sleep 600\n", true);
    return path;
  }

  test::TempDir dir_;
};

TEST_F(RunNotificationTest, TheBudgetEndsEverySendingThatHangs) {
  test::WebhookServer silent(dir_, "silent");
  NotificationSetting setting;
  setting.mail_to = "ops@example.org";
  setting.mail_command = Hanging();
  setting.command = Hanging();
  setting.webhook_url = silent.Url();
  NotifyLimits limits;
  limits.budget = milliseconds(2500);  // well under one post's own timeout
  limits.webhook_timeout = milliseconds(20000);
  const Clock::time_point start = Clock::now();
  const std::vector<RecordNotification> out =
      NotifyOfRun(setting, FailedRun(), "", "", nullptr, limits);
  // Each ends at the budget, not at its own time: the post's timeout is far longer.
  EXPECT_LT(Clock::now() - start, milliseconds(15000));
  // The entries come in a fixed order, mail, command, webhook, and the checks below go by index.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].what, "mail");
  EXPECT_NE(out[0].reason.find("did not end in time"), std::string::npos) << out[0].reason;
  EXPECT_EQ(out[1].what, "command");
  EXPECT_NE(out[1].reason.find("did not end in time"), std::string::npos) << out[1].reason;
  EXPECT_EQ(out[2].what, "webhook");
  // libcurl's own timeout, or the budget's end seen a moment before it.
  EXPECT_TRUE(out[2].reason.find("timed out") != std::string::npos ||
              out[2].reason.find("not answered in time") != std::string::npos)
      << out[2].reason;
  for (const RecordNotification& n : out) EXPECT_FALSE(n.sent);
  // The server did get the post and merely kept silent. That first try used up the budget, so no
  // second one followed.
  EXPECT_EQ(silent.Bodies().size(), 1u);
}

TEST_F(RunNotificationTest, AStopRequestEndsTheSendingButNotTheOneThatStoppedTheRun) {
  test::WebhookServer silent(dir_, "silent");
  NotificationSetting setting;
  setting.command = Hanging();
  setting.webhook_url = silent.Url();
  StopRequest stop;
  stop.RequestByUser();  // the request that stopped the run: the run is still told of
  std::thread requester([&] {
    // Waits up to 500 * 10 ms = 5 s for the post to arrive, so that the second request falls in
    // the middle of the sending. Made earlier, it could be taken for part of the state the sending
    // began with.
    for (int i = 0; i < 500 && silent.Bodies().empty(); ++i)
      std::this_thread::sleep_for(milliseconds(10));
    stop.RequestByUser();
  });
  const Clock::time_point start = Clock::now();
  const std::vector<RecordNotification> out = NotifyOfRun(setting, FailedRun(), "", "", &stop);
  // The thread uses the server and the stop request by reference, so it must end before the
  // checks, which may leave the test early.
  requester.join();
  EXPECT_LT(Clock::now() - start, milliseconds(9000));  // before one post's own timeout
  ASSERT_EQ(out.size(), 2u);
  EXPECT_NE(out[0].reason.find("on a stop request"), std::string::npos) << out[0].reason;
  EXPECT_EQ(out[1].reason, "it was given up on a stop request");
  EXPECT_EQ(silent.Bodies().size(), 1u);
}

TEST_F(RunNotificationTest, WebhookFailuresSayWhyAfterTheirTries) {
  test::WebhookServer failing(dir_, "500");
  struct Case {
    std::string url;
    std::string why;
    std::size_t posts;
  };
  // A server error and an unreachable server are both tried three times. A protocol that libcurl
  // does not support shows its own message instead, and no try count is asked for there.
  const Case cases[] = {
      {failing.Url(), "the server answered 500 (try 3 of 3)", 3},
      {test::UrlWithoutServer(), "(try 3 of 3)", 0},
      {"ftp://127.0.0.1/x", "Protocol \"ftp\" not supported", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // All cases share one server and its bodies add up, so only the difference from this count
    // belongs to the case.
    const std::size_t before = failing.Bodies().size();
    NotificationSetting setting;
    setting.webhook_url = c.url;
    NotifyLimits limits;
    // Two pauses lie between three tries; a short one keeps the test quick.
    limits.webhook_pause = milliseconds(50);
    const std::vector<RecordNotification> out =
        NotifyOfRun(setting, FailedRun(), "", "", nullptr, limits);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(out[0].sent);
    EXPECT_NE(out[0].reason.find(c.why), std::string::npos) << out[0].reason;
    if (c.url == failing.Url()) {
      EXPECT_EQ(failing.Bodies().size() - before, c.posts);
    }
  }
}

TEST_F(RunNotificationTest, TheCommandGetsTheRunInItsEnvironment) {
  const std::string script = dir_ / "env.sh";
  // Only the ZELJOB_ variables are kept, and sorting gives them a fixed order, so the whole file
  // can be compared as one text. An additional variable of that prefix would fail the test as
  // well.
  test::WriteFile(script, "#!/bin/sh\nenv | grep ^ZELJOB_ | sort > '" + (dir_ / "env.txt") + "'\n",
                  true);
  NotificationSetting setting;
  setting.command = script;
  ::setenv("ZELJOB_RESULT", "what the caller had", 1);
  // The caller's own ZELJOB_RESULT is set at this point, and the command must see the run's value
  // in its place.
  const std::vector<RecordNotification> out =
      NotifyOfRun(setting, FailedRun(), "/srv/log/run/TarkJob~42_Run.json", "", nullptr);
  ::unsetenv("ZELJOB_RESULT");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0].sent) << out[0].reason;
  EXPECT_EQ(test::ReadFile(dir_ / "env.txt"),
            "ZELJOB_EXIT_STATUS=1\n"
            "ZELJOB_JOB_FILE=/srv/jobs/nightly.xml\n"
            "ZELJOB_RECORD=/srv/log/run/TarkJob~42_Run.json\n"
            "ZELJOB_RESULT=Finished with error(s)\n"
            "ZELJOB_RUN_ID=TarkJob~42\n");
}

TEST_F(RunNotificationTest, NothingIsSentForARunTheSettingDoesNotAskAbout) {
  const std::string marker = dir_ / "ran";
  const std::string script = dir_ / "mark.sh";
  test::WriteFile(script, "#!/bin/sh\ntouch '" + marker + "'\n", true);
  NotificationSetting setting;
  setting.command = script;
  // With the setting's default for when, a run of exit status 0 is not told of. With kNever even
  // the failed run is not, and in both cases the returned list is empty rather than holding unsent
  // entries.
  RunRecord ok = FailedRun();
  ok.exit_status = 0;
  ok.result = "Finished without errors";
  EXPECT_TRUE(NotifyOfRun(setting, ok, "", "", nullptr).empty());
  setting.when = NotifyWhen::kNever;
  EXPECT_TRUE(NotifyOfRun(setting, FailedRun(), "", "", nullptr).empty());
  // The script would have made this file, so its absence shows that nothing ran, whatever the
  // returned list says.
  EXPECT_FALSE(test::FileExists(marker));
}

}  // namespace
}  // namespace zeljob
