// The program tells of a run's end as the Notification key and the job ask: a mail through a
// real mail transfer agent, a webhook to a real HTTP server, a command of its own; and a failure
// to send is told without changing the run's exit status.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>

#include "engine/run_record.h"
#include "support/command_line_fixture.h"
#include "support/notify_servers.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;

// Drives the program end to end: Registry() and Job() write its two inputs into the test's folder,
// Run() starts it and waits for its end, and Record() reads back what the run noted. The tests
// then compare three views of one run: standard error, the run record, and what the mail agent,
// server or script received. The inputs have fixed names, registry.reg and job.xml, so a later
// call replaces the file of an earlier one. A test that runs several times calls ClearRuns()
// before each run, so that Record() cannot pick up the record of a previous one.
class NotificationTest : public CommandLineTest {
 protected:
  // The build's registry with a Notification key of these "name"="value" lines.
  std::string Registry(const std::vector<std::pair<std::string, std::string>>& values) {
    // The section is appended to the build's registry, so the other settings stay as they are. The
    // leading newline puts the header on a line of its own even if the file ends without one.
    std::string text = test::ReadFile(ZELJOB_TEST_REGISTRY) +
                       "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZelJob\\Notification]\n";
    for (const auto& [name, value] : values) {
      std::string escaped;
      // Quotes and backslashes get a backslash in front, as the .reg format wants them: a value
      // holding "arg with blank" in quotes is written as \"arg with blank\" and does not end the
      // value early.
      for (char c : value)
        escaped += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
      text += "\"" + name + "\"=\"" + escaped + "\"\n";
    }
    const std::string path = dir_ / "registry.reg";
    test::WriteFile(path, text);
    return path;
  }

  // The status goes to the job's single line and so decides the run's end: "failure" gives exit
  // status 1 and "ok" gives 0 in the tests below.
  std::string Job(const std::string& status, const std::string& description = "Nightly load",
                  const std::string& mail_to = "") {
    JobDocument doc;
    doc.JobDescription = description;
    doc.LogFile = dir_ / "admin.htm";
    doc.UserFile = dir_ / "user.htm";
    doc.LogFileDir = dir_ / "log";
    doc.NotifyMailTo = mail_to;
    doc.Table = test::MakeTable({Step("10", "0", status)});
    const std::string path = dir_ / "job.xml";
    EXPECT_TRUE(Export(doc, path, false));
    return path;
  }

  // Runs the job under the registry; the exit status, standard error in `err`.
  int Run(const std::string& job, const std::string& registry, std::string& err) {
    Program p = StartZeljob({job}, dir_, {"ZELJOB_REGISTRY=" + registry});
    // Standard error is read only after the exit, so the text is complete when the tests search
    // it.
    const int status = WaitExit(p);
    err = test::ReadFile(p.stderr_path);
    return status;
  }

  // The newest run's record.
  RunRecord Record() {
    std::string newest;
    for (const auto& entry : fs::directory_iterator(dir_ / "log")) {
      const std::string record = test::FindInFolder(entry.path().string(), kRunRecordSuffix);
      // Newest means the greatest path, which holds as long as the names of run folders sort by
      // time. A folder without a record is passed over, and with no record at all the read below
      // fails the test.
      if (!record.empty() && record > newest) newest = record;
    }
    RunRecord record;
    std::string why;
    EXPECT_TRUE(ReadRunRecord(newest, record, why)) << why;
    return record;
  }

  void ClearRuns() {
    // The folder is made again at once because Record() iterates over it, and iterating over a
    // missing folder throws.
    fs::remove_all(dir_ / "log");
    fs::create_directory(dir_ / "log");
  }
};

TEST_F(NotificationTest, MailOfAFailedNightReachesEveryAddressAndNoJobTextAddsAHeader) {
  if (!test::LocalMta::Available()) GTEST_SKIP() << "exim4 is not installed (scripts/setup.sh)";
  test::LocalMta mta(dir_);
  // The description and an address try to add a recipient of their own.
  const std::string job = Job("failure",
                              "Nightly l\xc3\xb6"
                              "ad\r\nBcc: intruder@example.org",
                              "dev@example.org; -oi@example.org ops@example.org "
                              "<x@example.org>,ops@example.org\nBcc:intruder@example.org");
  // No When value is given, so this also relies on a failed run being told of by default. The
  // registry's address and the job's addresses are merged: ops comes first, then dev, and the ops
  // that the job repeats is not added twice.
  const std::string registry =
      Registry({{"MailTo", "ops@example.org"}, {"MailCommand", mta.MailCommand()}});
  std::string err;
  EXPECT_EQ(Run(job, registry, err), 1) << err;

  const std::vector<JsonValue> messages = mta.Messages();
  // One mail to two recipients arrives as two deliveries, each with its own envelope address.
  ASSERT_EQ(messages.size(), 2u) << err << mta.Log();
  std::vector<std::string> delivered;
  for (const JsonValue& m : messages) {
    delivered.push_back(m.StringAt("envelope_to"));
    for (const JsonValue& name : m.Find("headers")->items) EXPECT_NE(name.text, "Bcc");
    // The line break of the description must show up as the visible characters \r\n, which keeps
    // "Bcc:" inside the subject instead of starting a header. The literal is split before "ad"
    // because a and d are hex digits and would otherwise be read as part of the escape \xb6.
    EXPECT_EQ(m.StringAt("subject"), std::string("ZelJob: Finished with error(s): Nightly l\xc3\xb6"
                                                 "ad\\r\\nBcc: intruder@example.org on ") +
                                         Record().host);
    EXPECT_EQ(m.StringAt("to"), "ops@example.org, dev@example.org");
    EXPECT_TRUE(m.Find("date_ok")->boolean) << m.StringAt("date");
    // Only the start of the id is compared, since the rest differs from run to run.
    EXPECT_EQ(m.StringAt("message_id").rfind("<zeljob.TarkJob", 0), 0u) << m.StringAt("message_id");
    EXPECT_EQ(m.StringAt("content_type"), "text/plain");
    EXPECT_EQ(m.StringAt("charset"), "utf-8");
    const std::string body = m.StringAt("body");
    EXPECT_NE(body.find("line 10 \"Step 10\" (User Batchfile): failed"), std::string::npos) << body;
    EXPECT_NE(body.find(dir_ / "admin.htm"), std::string::npos) << body;
  }
  // The two deliveries may arrive in either order, so they are sorted before the comparison.
  std::sort(delivered.begin(), delivered.end());
  EXPECT_EQ(delivered, (std::vector<std::string>{"dev@example.org", "ops@example.org"}));
  // The headers alone would not show an extra envelope recipient; the agent's log would.
  EXPECT_EQ(mta.Log().find("intruder"), std::string::npos) << mta.Log();

  // What was sent and what was refused: on standard error and in the record.
  EXPECT_NE(err.find("Notification: the mail to ops@example.org, dev@example.org was sent"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("Notification: the mail to -oi@example.org was not sent"), std::string::npos)
      << err;
  const RunRecord record = Record();
  ASSERT_FALSE(record.notifications.empty());
  int refused = 0;
  // The accepted addresses share one entry, while each refused address has an entry of its own
  // with sent false.
  for (const RecordNotification& n : record.notifications) {
    EXPECT_EQ(n.what, "mail");
    if (n.sent) {
      EXPECT_EQ(n.to, "ops@example.org, dev@example.org");
    } else {
      ++refused;
    }
  }
  EXPECT_EQ(refused, 3);  // the option, the angle brackets, the line with a header
}

TEST_F(NotificationTest, WebhookBodyHoldsToItsSchemaAndTheCommandGetsTheRunWithoutAShell) {
  test::WebhookServer server(dir_, "ok");
  const std::string script = dir_ / "notify.sh";
  // The script writes down its arguments, its ZELJOB_ variables and the first state found in the
  // record at the moment it runs, so the checks below see what a command sees and not what the
  // record holds later.
  test::WriteFile(script,
                  R"sh(#!/bin/sh
{ for a in "$@"; do echo "arg:$a"; done; env | grep ^ZELJOB_
  echo "state:$(grep -o '"state":"[a-z]*"' "$ZELJOB_RECORD" | head -n 1)"; } > )sh" +
                      (dir_ / "told.txt") + "\n",
                  true);
  // The quoted text must arrive as one argument and $HOME;touch as plain characters. A shell would
  // replace $HOME and run touch, which would create the file "shell" that is checked for below.
  // When is "always" because a run without errors is not told of by default.
  const std::string registry =
      Registry({{"When", "always"},
                {"WebhookUrl", server.Url()},
                {"Command", script + " \"arg with blank\" $HOME;touch " + (dir_ / "shell")}});
  const std::string job = Job("ok");
  std::string err;
  ASSERT_EQ(Run(job, registry, err), 0) << err;
  const RunRecord record = Record();

  ASSERT_EQ(server.Bodies().size(), 1u) << err;
  test::CheckNotificationBodies(server.BodyFiles());
  EXPECT_EQ(server.ContentType(0), "application/json");
  std::string why;
  const std::optional<JsonValue> body = ParseJson(server.Bodies()[0], why);
  ASSERT_TRUE(body) << why;
  EXPECT_EQ(body->StringAt("run_id"), record.run_id);
  EXPECT_EQ(body->StringAt("job_file"), job);
  EXPECT_EQ(body->StringAt("result"), "Finished without errors");
  EXPECT_EQ(body->IntAt("exit_status"), 0);
  EXPECT_EQ(body->StringAt("end"), record.end);
  EXPECT_EQ(body->Find("failed_lines")->items.size(), 0u);
  EXPECT_EQ(body->Find("reports")->Find("admin")->StringAt("path"), dir_ / "admin.htm");

  const std::string told = test::ReadFile(dir_ / "told.txt");
  EXPECT_NE(told.find("arg:arg with blank\narg:$HOME;touch"), std::string::npos) << told;
  EXPECT_FALSE(test::FileExists(dir_ / "shell"));
  EXPECT_NE(told.find("ZELJOB_RUN_ID=" + record.run_id + "\n"), std::string::npos) << told;
  EXPECT_NE(told.find("ZELJOB_RESULT=Finished without errors\n"), std::string::npos) << told;
  EXPECT_NE(told.find("ZELJOB_EXIT_STATUS=0\n"), std::string::npos) << told;
  EXPECT_NE(told.find("ZELJOB_JOB_FILE=" + job + "\n"), std::string::npos) << told;
  // The record is whole (finished) before the command runs.
  EXPECT_NE(told.find("ZELJOB_RECORD=" + record.run_folder + record.run_id + "_Run.json\n"),
            std::string::npos)
      << told;
  EXPECT_NE(told.find("state:\"state\":\"finished\""), std::string::npos) << told;

  // The record names both, sent; the URL without its path and query.
  ASSERT_EQ(record.notifications.size(), 2u);
  // The command comes before the webhook in the record although the registry lists them the other
  // way round.
  EXPECT_EQ(record.notifications[0].what, "command");
  EXPECT_EQ(record.notifications[1].what, "webhook");
  EXPECT_TRUE(record.notifications[0].sent && record.notifications[1].sent);
  EXPECT_EQ(record.notifications[1].to.find("secret"), std::string::npos);
}

// Whatever fails, the run's exit status is the one it would have had; standard error and the
// record say what failed and why.
TEST_F(NotificationTest, AFailureToSendIsToldAndTheExitStatusStays) {
  test::WebhookServer failing(dir_, "500");
  const std::string exits_3 = dir_ / "exits3.sh";
  test::WriteFile(exits_3, "#!/bin/sh\necho 'no route to the pager' >&2\nexit 3\n", true);
  // `told` is looked for on standard error and `why` in the record's reason, so a case passes only
  // if both places name the failure.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> values;
    std::string told;  // on standard error
    std::string why;   // in the record's reason
  };
  const std::string nowhere = test::UrlWithoutServer();
  const std::vector<Case> cases = {
      {"no server",
       {{"WebhookUrl", nowhere}},
       "Notification: the webhook to http://127.0.0.1:",
       "(try 3 of 3)"},
      {"answers 500", {{"WebhookUrl", failing.Url()}}, "was not sent", "the server answered 500"},
      {"no mail command",
       {{"MailTo", "ops@example.org"}, {"MailCommand", "/nonexistent/sendmail -t"}},
       "Notification: the mail to ops@example.org was not sent",
       "it cannot be started"},
      {"command fails",
       {{"Command", exits_3}},
       "Notification: the command " + exits_3 + " did not succeed",
       "exit status 3: no route to the pager"},
  };
  const std::string job = Job("failure");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearRuns();
    std::string err;
    // The 1 comes from the job's failed line. In the last case the command itself exits with 3,
    // and that must not show here.
    EXPECT_EQ(Run(job, Registry(c.values), err), 1) << err;
    EXPECT_NE(err.find(c.told), std::string::npos) << err;
    const RunRecord record = Record();
    EXPECT_EQ(record.exit_status, 1);
    // The tries for one target make one entry: three failed posts still count as 1 here.
    ASSERT_EQ(record.notifications.size(), 1u);
    EXPECT_FALSE(record.notifications[0].sent);
    EXPECT_NE(record.notifications[0].reason.find(c.why), std::string::npos)
        << record.notifications[0].reason;
  }
  // Only the "answers 500" case uses this server, so the count over the whole test is that one
  // run's tries.
  EXPECT_EQ(failing.Bodies().size(), 3u);  // three tries
}

TEST_F(NotificationTest, WhenDecidesWhichRunsAreToldOf) {
  struct Case {
    const char* when;
    bool ok_told, failed_told;
  };
  // An empty When acts like "failure", and so does an unknown word, which is also reported on
  // standard error.
  const Case cases[] = {{"", false, true},
                        {"failure", false, true},
                        {"always", true, true},
                        {"never", false, false},
                        {"sometimes", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    test::WebhookServer server(dir_, std::string("ok"));
    for (const bool failed : {false, true}) {
      ClearRuns();
      std::string err;
      // The server keeps the bodies of both runs of a case, so only the growth is checked: with
      // "always" the count goes from 0 to 1 and then from 1 to 2, a difference of 1 each time.
      const int before = static_cast<int>(server.Bodies().size());
      EXPECT_EQ(Run(Job(failed ? "failure" : "ok"),
                    Registry({{"When", c.when}, {"WebhookUrl", server.Url()}}), err),
                failed ? 1 : 0)
          << err;
      EXPECT_EQ(static_cast<int>(server.Bodies().size()) - before,
                (failed ? c.failed_told : c.ok_told) ? 1 : 0)
          << err;
      // The message is expected after both runs, also after the one without errors that nobody is
      // told of.
      if (std::string(c.when) == "sometimes") {
        EXPECT_NE(err.find("When \"sometimes\" is none of failure, always, never"),
                  std::string::npos)
            << err;
      }
    }
    // The next case builds a server of the same name, so what this one left is removed first.
    fs::remove_all(dir_ / "webhook-ok");
  }
}

TEST_F(NotificationTest, ARunThatPostsNothingMapsNoPartOfLibcurl) {
  const std::string script = dir_ / "maps.sh";
  // The command is started without a shell in between, so $PPID is the program itself, still
  // running while its memory map is copied.
  test::WriteFile(script, "#!/bin/sh\ncat /proc/$PPID/maps > '" + (dir_ / "maps.txt") + "'\n",
                  true);
  std::string err;
  EXPECT_EQ(Run(Job("failure"), Registry({{"Command", script}}), err), 1) << err;
  const std::string maps = test::ReadFile(dir_ / "maps.txt");
  // Shows first that the map is really the program's; with an empty or foreign map the check for
  // libcurl would pass without proving anything.
  ASSERT_NE(maps.find("zeljob"), std::string::npos) << maps;
  EXPECT_EQ(maps.find("libcurl"), std::string::npos) << maps;
}

TEST_F(NotificationTest, CheckNamesAddressesAndAWhenThatNoMailGoesTo) {
  // One address in each list is good and one is not: ops and dev must give no finding, which the
  // total of 3 errors confirms together with the bad When.
  const std::string registry =
      Registry({{"When", "often"}, {"MailTo", "ops@example.org, -t"}, {"WebhookUrl", "http://x/"}});
  const std::string job = Job("ok", "Nightly", "dev@example.org <boss@example.org>");
  const std::string out_path = dir_ / "stdout.txt";
  // The descriptor itself closes on exec, but the copy that dup2 makes as descriptor 1 does not,
  // so the started program keeps the file as its standard output.
  const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Program p = StartZeljob({"--check", job}, dir_, {"ZELJOB_REGISTRY=" + registry},
                          [out] { ::dup2(out, 1); });
  ::close(out);
  EXPECT_EQ(WaitExit(p), 4) << test::ReadFile(p.stderr_path);
  const std::string printed = test::ReadFile(out_path);
  for (const char* finding :
       {"job: error: the registry value When \"often\" is none of failure, always, never; taken "
        "as failure\n",
        "job: error: the registry value MailTo: \"-t\" is no mail address this program sends "
        "to\n",
        "job: error: NotifyMailTo: \"<boss@example.org>\" is no mail address this program sends "
        "to\n",
        "3 error(s), 0 warning(s)"}) {
    EXPECT_NE(printed.find(finding), std::string::npos) << finding << "\n" << printed;
  }
}

}  // namespace
}  // namespace zeljob
