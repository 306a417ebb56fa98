/*
 * Sets up a mail agent and a webhook server for tests and hands back what they received. LocalMta
 * writes an exim configuration that MailCommand() points to, and Messages() has a Python script
 * turn the mailbox into JSON. WebhookServer forks a script, learns its port from a file in the
 * shared folder and finds the posted bodies there as numbered files. Output() runs its commands
 * through a shell, which is why mailbox and body paths pass through Quoted().
 */
#include "support/notify_servers.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace zeljob::test {
namespace {

constexpr const char* kExim = "/usr/sbin/exim4";

// Inside single quotes the shell takes every character as it is except the quote itself, which has
// to close the string, stand escaped and open it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// `status` is the wait status from pclose, so 0 means a normal exit with 0; it is -1 when the pipe
// could not be opened. The output is read to its end first, so that the command is not cut off
// while it still writes.
std::string Output(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    status = -1;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  status = ::pclose(pipe);
  return out;
}

}  // namespace

LocalMta::LocalMta(const TempDir& dir) : root_(dir / "mta") {
  namespace fs = std::filesystem;
  // The empty name comes first and makes root_ itself.
  for (const char* sub : {"", "/spool", "/log", "/box"}) fs::create_directories(root_ + sub);
  // Exim never delivers as root: as root the mailbox is written as a numeric id no account has,
  // so the folders on its way must let that id through.
  const bool root = ::geteuid() == 0;
  const std::string id = root ? "54321" : std::to_string(::geteuid());
  // Climbs from root_ and stops before the temporary folder, or at the file system's root, which
  // is its own parent. Mode 0711 lets other ids pass through a folder without listing it.
  for (fs::path p = root_; p != p.parent_path() && p != fs::temp_directory_path();
       p = p.parent_path())
    ::chmod(p.c_str(), 0711);
  ::chmod((root_ + "/box").c_str(), 0777);
  // Exim puts the log's name in place of %s, so its main log becomes the "mainlog" that Log()
  // reads. The single router accepts every address and hands it to the one mailbox.
  WriteFile(root_ + "/exim.conf",
            "primary_hostname = zeljob.test\n"
            "qualify_domain = zeljob.test\n"
            "spool_directory = " +
                root_ +
                "/spool\n"
                "log_file_path = " +
                root_ +
                "/log/%slog\n"
                "keep_environment =\n" +
                (root ? "exim_user = 0\nexim_group = 0\ntrusted_users = 0\n" : "") +
                "begin routers\n"
                "all:\n"
                "  driver = accept\n"
                "  transport = mbox\n"
                "begin transports\n"
                "mbox:\n"
                "  driver = appendfile\n"
                "  file = " +
                root_ +
                "/box/mailbox\n"
                "  user = " +
                id +
                "\n"
                "  group = " +
                id +
                "\n"
                "  mode = 0644\n"
                "  envelope_to_add\n"
                "  return_path_add\n");
}

bool LocalMta::Available() {
  return ::access(kExim, X_OK) == 0;
}

std::string LocalMta::MailCommand() const {
  // With -odi the delivery runs in the foreground, so the message has been tried by the time the
  // command returns. With -oi a line holding a single dot does not end the message.
  return std::string(kExim) + " -C " + root_ + "/exim.conf -odi -t -oi";
}

std::vector<JsonValue> LocalMta::Messages() const {
  const std::string box = root_ + "/box/mailbox";
  // The mailbox comes into being with the first delivery, so a missing file means no messages yet
  // and is not a failure.
  if (!FileExists(box)) return {};
  int status = 0;
  const std::string text = Output(std::string("'" ZELJOB_SYSTEM_PYTHON "' '") +
                                      ZELJOB_TEST_SUPPORT_DIR "/read_mailbox.py' " + Quoted(box),
                                  status);
  EXPECT_EQ(status, 0) << text;
  std::string error;
  std::optional<JsonValue> doc = ParseJson(text, error);
  EXPECT_TRUE(doc) << error << ": " << text;
  // The checks above only record a failure and go on, so text that cannot be parsed still needs a
  // result here: an empty list.
  return doc ? doc->items : std::vector<JsonValue>();
}

std::string LocalMta::Log() const {
  return ReadFile(root_ + "/log/mainlog");
}

WebhookServer::WebhookServer(const TempDir& dir, const std::string& mode)
    : folder_(dir / ("webhook-" + mode)) {
  std::filesystem::create_directories(folder_);
  // Built before the fork, so the child only has to pass pointers to execl.
  const std::string script = ZELJOB_TEST_SUPPORT_DIR "/webhook_server.py";
  pid_ = ::fork();
  if (pid_ == 0) {
    ::execl(ZELJOB_SYSTEM_PYTHON, ZELJOB_SYSTEM_PYTHON, script.c_str(), mode.c_str(),
            folder_.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const std::string port_file = folder_ + "/port";
  // The port is known once the script has written this file. The wait ends as soon as it is there,
  // or after 1000 rounds of 10 ms, about 10 s, for instance when the exec failed and the child
  // left with 127.
  for (int i = 0; i < 1000 && !FileExists(port_file); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string port = ReadFile(port_file);
  EXPECT_FALSE(port.empty()) << "the webhook server did not start";
  url_ = "http://127.0.0.1:" + port + "/hooks/zeljob?token=secret";
}

WebhookServer::~WebhookServer() {
  // pid_ is -1 when the fork failed, and kill with -1 would signal every process this user may
  // signal.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    // Waiting reaps the child, so no zombie stays behind and the server is gone when the
    // destructor returns.
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

std::vector<std::string> WebhookServer::BodyFiles() const {
  std::vector<std::string> files;
  // Counts from 1 up to the first number without a file, so the order is that of the numbers: with
  // bodies 1, 2 and 4 the result holds 1 and 2.
  for (int n = 1; FileExists(folder_ + "/body-" + std::to_string(n) + ".json"); ++n)
    files.push_back(folder_ + "/body-" + std::to_string(n) + ".json");
  return files;
}

std::vector<std::string> WebhookServer::Bodies() const {
  std::vector<std::string> bodies;
  for (const std::string& f : BodyFiles()) bodies.push_back(ReadFile(f));
  return bodies;
}

// `k` counts from 0 like the index into Bodies(), the files from 1: k = 0 reads body-1.json.type.
std::string WebhookServer::ContentType(std::size_t k) const {
  return ReadFile(folder_ + "/body-" + std::to_string(k + 1) + ".json.type");
}

std::string UrlWithoutServer() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // The port stays 0 from the zeroed address, so bind picks a free one and getsockname then tells
  // which.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
  ::close(fd);  // never listened on: a connection is refused
  return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/hook";
}

void CheckNotificationBodies(const std::vector<std::string>& files) {
  std::string command = std::string("'" ZELJOB_SYSTEM_PYTHON "' '") + ZELJOB_TEST_SUPPORT_DIR
                        "/check_run_records.py' '" ZELJOB_SOURCE_ROOT
                        "/share/zeljob/notification.schema.json'";
  for (const std::string& f : files) command += " " + Quoted(f);
  int status = 0;
  // popen passes on standard output alone, so the script's error messages are sent there too and
  // show up in the failure text.
  const std::string output = Output(command + " 2>&1", status);
  EXPECT_EQ(status, 0) << "webhook bodies against their schema:\n" << output;
}

}  // namespace zeljob::test
