#include "engine/run_notification.h"

#include <poll.h>

#include <algorithm>
#include <ctime>
#include <thread>

#include "engine/mail_message.h"
#include "engine/run_notice.h"
#include "platform/child_process.h"
#include "platform/fed_program.h"
#include "platform/http_post.h"
#include "platform/one_line_text.h"

namespace zeljob {
namespace {

using Clock = std::chrono::steady_clock;
// A program still running at its deadline gets SIGTERM, and SIGKILL this much later: its
// deadline comes that much before the end of all.
constexpr std::chrono::seconds kProgramEndTime{1};

RecordNotification Outcome(const char* what, const std::string& to, const std::string& why) {
  return {what, to, why.empty(), why};
}

bool HasWord(const std::vector<std::string>& argv, const char* word) {
  return std::find(argv.begin() + (argv.empty() ? 0 : 1), argv.end(), word) != argv.end();
}

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

// A webhook's URL as standard error and the run record show it: its scheme and host alone, since
// the rest (a user and password, a token in the path or the query) is often its secret.
std::string ShownUrl(const std::string& url) {
  const std::size_t scheme = url.find("://");
  const std::size_t host_at = scheme == std::string::npos ? 0 : scheme + 3;
  std::size_t end = url.find_first_of("/?#", host_at);
  if (end == std::string::npos) end = url.size();
  std::string host = url.substr(host_at, end - host_at);
  if (const std::size_t user = host.rfind('@'); user != std::string::npos) host.erase(0, user + 1);
  return OneLineText(url.substr(0, host_at) + host + (end < url.size() ? "/..." : ""));
}

// How a request to give up is seen: a request made after the sending began.
struct GiveUp {
  StopRequest* stop;
  int seen;
  bool operator()() const { return stop != nullptr && stop->Count() > seen; }
};

// The webhook's tries, each bounded by its own timeout and by the end of all; a refusal (a 4xx
// answer) is not tried again.
std::string PostWebhook(const std::string& url, const std::string& body, const GiveUp& give_up,
                        Clock::time_point deadline, const NotifyLimits& limits) {
  HttpPostRequest request;
  request.url = url;
  request.body = body;
  request.user_agent = "ZelJob";
  request.give_up = [&give_up, deadline] { return give_up() || Clock::now() >= deadline; };
  std::string why = "no time was left for it";
  for (int attempt = 1; attempt <= limits.webhook_tries; ++attempt) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    request.timeout = std::min(limits.webhook_timeout, left);
    const HttpPostResult result = HttpPost(request);
    if (result.Succeeded()) return {};
    why = result.error;
    if (attempt > 1)
      why +=
          " (try " + std::to_string(attempt) + " of " + std::to_string(limits.webhook_tries) + ")";
    if (give_up()) return "it was given up on a stop request";
    if (result.given_up) return "it was not answered in time (the notifications' time was over)";
    if (result.answered && result.status >= 400 && result.status < 500) break;
    if (attempt == limits.webhook_tries) break;
    // The pause before the next try ends early on a request.
    const auto pause =
        std::min(limits.webhook_pause,
                 std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    if (pause.count() > 0) {
      pollfd p{give_up.stop != nullptr ? give_up.stop->WakeDescriptor() : -1, POLLIN, 0};
      poll(&p, 1, static_cast<int>(pause.count()));
    }
    if (give_up()) return "it was given up on a stop request";
  }
  return why;
}

}  // namespace

std::string NotificationText(const std::string& what, const std::string& to, bool sent,
                             const std::string& why) {
  if (what == "setting") return "Notification: " + why;
  const std::string thing = what == "command" ? "the command " + to : "the " + what + " to " + to;
  if (sent) return "Notification: " + thing + (what == "command" ? " ran" : " was sent");
  return "Notification: " + thing + (what == "command" ? " did not succeed" : " was not sent") +
         " (the run's exit status stays as it is): " + why;
}

std::vector<std::string> NotificationEnvironment(const RunRecord& record,
                                                 const std::string& record_path) {
  return {"ZELJOB_RUN_ID=" + record.run_id, "ZELJOB_RESULT=" + record.result,
          "ZELJOB_EXIT_STATUS=" + std::to_string(record.exit_status.value_or(2)),
          "ZELJOB_RECORD=" + record_path, "ZELJOB_JOB_FILE=" + record.job_file};
}

std::vector<RecordNotification> NotifyOfRun(const NotificationSetting& setting,
                                            const RunRecord& record, const std::string& record_path,
                                            const std::string& job_mail_to, StopRequest* stop,
                                            const NotifyLimits& limits) {
  std::vector<RecordNotification> outcomes;
  if (!setting.problem.empty()) outcomes.push_back(Outcome("setting", "When", setting.problem));
  const bool asked = !setting.mail_to.empty() || !job_mail_to.empty() ||
                     !setting.webhook_url.empty() || !setting.command.empty();
  if (!asked || !NotifiesOf(setting.when, record.exit_status.value_or(2))) return outcomes;
  const Clock::time_point deadline = Clock::now() + limits.budget;
  if (stop != nullptr)
    stop->Drain();  // an earlier request (the one that stopped the run) is no
                    // reason to give up
  const GiveUp give_up{stop, stop != nullptr ? stop->Count() : 0};

  std::vector<FedProgramCall> calls;
  std::vector<RecordNotification> program_outcomes;  // one per call, its target
  // The mail: addresses checked one by one; one that is not sendable is named and left out.
  std::vector<std::string> addresses = SplitMailAddresses(setting.mail_to);
  for (const std::string& a : SplitMailAddresses(job_mail_to)) {
    if (std::find(addresses.begin(), addresses.end(), a) == addresses.end()) addresses.push_back(a);
  }
  std::vector<std::string> sendable;
  for (const std::string& a : addresses) {
    if (IsSendableMailAddress(a))
      sendable.push_back(a);
    else
      outcomes.push_back(
          Outcome("mail", OneLineText(a), "it is no mail address this program sends to"));
  }
  if (!sendable.empty()) {
    FedProgramCall mail;
    mail.argv = SplitCommandLineArguments(setting.mail_command);
    // A command that reads its recipients from the headers gets them only there.
    if (!HasWord(mail.argv, "-t"))
      mail.argv.insert(mail.argv.end(), sendable.begin(), sendable.end());
    MailMessage message;
    message.to = sendable;
    message.subject = NoticeSubject(record);
    message.body = NoticeMailBody(record, record_path);
    message.message_id = MakeMessageId(record.run_id, record.host);
    message.date = std::time(nullptr);
    mail.input = MailMessageText(message);
    if (mail.argv.empty()) {
      outcomes.push_back(Outcome("mail", Joined(sendable), "the MailCommand is empty"));
    } else {
      calls.push_back(std::move(mail));
      program_outcomes.push_back(Outcome("mail", Joined(sendable), ""));
    }
  }
  if (!setting.command.empty()) {
    FedProgramCall command;
    command.argv = SplitCommandLineArguments(setting.command);
    command.environment = EnvironmentWith(NotificationEnvironment(record, record_path));
    program_outcomes.push_back(
        Outcome("command", OneLineText(command.argv.empty() ? "" : command.argv.front()), ""));
    calls.push_back(std::move(command));
  }

  std::string webhook_failure;
  std::thread webhook;
  // Lives until the thread that posts it is joined.
  const std::string body =
      setting.webhook_url.empty() ? std::string() : NoticeJson(record, record_path);
  if (!setting.webhook_url.empty()) {
    try {
      webhook = std::thread([&] {
        webhook_failure = PostWebhook(setting.webhook_url, body, give_up, deadline, limits);
      });
    } catch (const std::system_error& e) {
      webhook_failure = std::string("no thread could be had for it: ") + e.what();
    }
  }
  FedProgramLimits program_limits;
  program_limits.deadline = deadline - kProgramEndTime;
  program_limits.wake_fd = stop != nullptr ? stop->WakeDescriptor() : -1;
  program_limits.give_up = give_up;
  const std::vector<FedProgramResult> results =
      calls.empty() ? std::vector<FedProgramResult>() : RunFedPrograms(calls, program_limits);
  if (webhook.joinable()) webhook.join();

  for (std::size_t i = 0; i < results.size(); ++i) {
    RecordNotification n = program_outcomes[i];
    if (!results[i].Succeeded()) {
      n.sent = false;
      n.reason = OneLineText(calls[i].argv.empty() ? std::string() : calls[i].argv.front()) + ": " +
                 OneLineText(results[i].FailureText());
    }
    outcomes.push_back(n);
  }
  if (!setting.webhook_url.empty()) {
    outcomes.push_back(
        Outcome("webhook", ShownUrl(setting.webhook_url), OneLineText(webhook_failure)));
  }
  return outcomes;
}

}  // namespace zeljob
