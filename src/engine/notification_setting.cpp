/*
 * Reads the notification setting from a registry snapshot and decides from it and the exit status
 * whether a run is reported. Values are trimmed, and a bad When is noted in `problem` rather than
 * refused.
 */
#include "engine/notification_setting.h"

#include "platform/one_line_text.h"
#include "util/number_text.h"

namespace zeljob {

NotificationSetting ReadNotificationSetting(const RegistrySnapshot& registry) {
  NotificationSetting s;
  auto value = [&registry](const char* name) {
    const std::string text = registry.ReadValue(HKEY_LOCAL_MACHINE_KEY, kNotificationKey, name);
    return std::string(TrimBlanks(text));
  };
  const std::string when = value("When");
  if (when == "always") {
    s.when = NotifyWhen::kAlways;
  } else if (when == "never") {
    // The comparison is case-sensitive, so "Always" lands here: `when` keeps its default kFailure
    // and only the problem text is added.
    s.when = NotifyWhen::kNever;
  } else if (!when.empty() && when != "failure") {
    s.problem = "the registry value When \"" + OneLineText(when) +
                "\" is none of failure, always, never; taken as failure";
  }
  s.mail_to = value("MailTo");
  s.mail_command = value("MailCommand");
  if (s.mail_command.empty()) s.mail_command = kDefaultMailCommand;
  s.webhook_url = value("WebhookUrl");
  s.command = value("Command");
  return s;
}

bool NotifiesOf(NotifyWhen when, int exit_status) {
  switch (when) {
    case NotifyWhen::kAlways:
      return true;
    case NotifyWhen::kNever:
      return false;
    case NotifyWhen::kFailure:
      break;
  }
  // Any status but 0 counts as a failure, negative ones included.
  return exit_status != 0;
}

}  // namespace zeljob
