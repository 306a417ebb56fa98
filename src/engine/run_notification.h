// Telling of a run's end as the installation and the job ask: a mail through the mail command,
// a webhook post, a command of the installation's, all at once and never longer than a fixed
// time in all; a further stop request ends them. What went out, and what failed and why, is
// returned for standard error and the run record; the run's exit status stays as it was.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "engine/notification_setting.h"
#include "engine/run_record.h"
#include "engine/stop_request.h"

namespace zeljob {

struct NotifyLimits {
  std::chrono::milliseconds budget{30000};  // all of it, from the first start to the last end
  std::chrono::milliseconds webhook_timeout{10000};  // one post
  int webhook_tries = 3;
  std::chrono::milliseconds webhook_pause{1000};  // between two tries
};

// Sends what `setting` asks for about `record` (a finished run; its file `record_path`, empty
// when it has none left), to the setting's mail addresses and the job's own `job_mail_to`.
// Nothing when the setting does not ask for a run that ends so. A request of `stop` that comes
// after the call began (`stop` may be null) ends every sending still going.
std::vector<RecordNotification> NotifyOfRun(const NotificationSetting& setting,
                                            const RunRecord& record, const std::string& record_path,
                                            const std::string& job_mail_to, StopRequest* stop,
                                            const NotifyLimits& limits = {});

// The line that tells of one notification: "Notification: mail sent to a@b.org", "Notification:
// the webhook to http://host/... was not sent: <why>", for standard error and the run monitor.
std::string NotificationText(const std::string& what, const std::string& to, bool sent,
                             const std::string& why);

// The environment the notification command gets beside the program's own: ZELJOB_RUN_ID,
// ZELJOB_RESULT, ZELJOB_EXIT_STATUS, ZELJOB_RECORD and ZELJOB_JOB_FILE.
std::vector<std::string> NotificationEnvironment(const RunRecord& record,
                                                 const std::string& record_path);

}  // namespace zeljob
