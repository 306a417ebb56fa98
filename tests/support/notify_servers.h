// Real servers for the notification tests, started and ended by the test in its own scratch
// folder: a mail transfer agent (exim, from a private configuration) that delivers into an mbox
// the test reads, and an HTTP server on 127.0.0.1 that keeps every body posted to it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/test_files.h"
#include "util/json_reader.h"

namespace zeljob::test {

// Exim's sendmail interface with a configuration of the test's own: spool, log and mailbox in
// `dir`, every address delivered to the one mbox, nothing of the machine's configuration read
// or changed. Available() is false where exim is not installed.
class LocalMta {
 public:
  explicit LocalMta(const TempDir& dir);
  static bool Available();
  // The MailCommand that hands a message to it, recipients from the headers.
  std::string MailCommand() const;
  // The delivered messages, each as read_mailbox.py gives it.
  std::vector<JsonValue> Messages() const;
  std::string Log() const;

 private:
  std::string root_;
};

// tests/support/webhook_server.py in `mode` ("ok", "500", "silent"), ended with the object.
class WebhookServer {
 public:
  WebhookServer(const TempDir& dir, const std::string& mode);
  ~WebhookServer();
  WebhookServer(const WebhookServer&) = delete;
  WebhookServer& operator=(const WebhookServer&) = delete;
  std::string Url() const { return url_; }
  // The bodies posted so far, in order.
  std::vector<std::string> Bodies() const;
  std::vector<std::string> BodyFiles() const;
  std::string ContentType(std::size_t k) const;

 private:
  std::string folder_;
  std::string url_;
  pid_t pid_ = -1;
};

// A URL on 127.0.0.1 where nothing listens (a port just given up).
std::string UrlWithoutServer();

// Checks JSON files against the webhook body's schema; adds a failure naming what breaks it.
void CheckNotificationBodies(const std::vector<std::string>& files);

}  // namespace zeljob::test
