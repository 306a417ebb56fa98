// Whom a run tells of its end and when: the installation's Notification key (mail addresses
// and the mail command, a webhook, a command of its own), read from the run's registry copy.
#pragma once

#include <string>

#include "platform/registry.h"

namespace zeljob {

inline constexpr const char* kNotificationKey = "SOFTWARE\\ZelJob\\Notification";
inline constexpr const char* kDefaultMailCommand = "/usr/sbin/sendmail -t -oi";

enum class NotifyWhen { kFailure, kAlways, kNever };

struct NotificationSetting {
  NotifyWhen when = NotifyWhen::kFailure;
  std::string mail_to;       // addresses as stored: separated by commas, semicolons or blanks
  std::string mail_command;  // split as a job line's options are; the default when not set
  std::string webhook_url;
  std::string command;  // program and arguments, split as the mail command is
  // A When value that is none of the three: named as a notification that was not as asked,
  // while the run is told of as for "failure", so that no failure goes untold.
  std::string problem;
};

NotificationSetting ReadNotificationSetting(const RegistrySnapshot& registry);

// Whether a run that ends with `exit_status` is told of: "failure" for 1 and 2 (and any status
// past them), "always" for every run, "never" for none.
bool NotifiesOf(NotifyWhen when, int exit_status);

}  // namespace zeljob
