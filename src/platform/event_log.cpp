#include "platform/event_log.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/message_box.h"
#include "util/local_time.h"

namespace zeljob {
namespace {

constexpr int kFacilityUser = 1;

int Severity(std::int16_t type) {
  switch (type) {
    case 1:   // error
    case 16:  // audit failure
      return 3;
    case 2:  // warning
      return 4;
    default:  // information, audit success
      return 6;
  }
}

// RFC 3164 time stamp, "Mmm dd hh:mm:ss" in local time with English month names.
std::string Timestamp() {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::tm local = LocalTimeNow();
  char text[32];
  std::snprintf(text, sizeof text, "%s %2d %02d:%02d:%02d", kMonths[local.tm_mon % 12],
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

// The longest start of `text` of at most `size` bytes that does not end inside a UTF-8
// sequence.
std::size_t Utf8Prefix(const std::string& text, std::size_t size) {
  if (size >= text.size()) return text.size();
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  return size;
}

std::string CutMark(std::size_t kept, std::size_t size) {
  return "[message cut to " + std::to_string(kept) + " of " + std::to_string(size) + " bytes] ";
}

int SendOnce(int fd, const sockaddr_un& address, const std::string& datagram) {
  ssize_t sent;
  do {
    sent = sendto(fd, datagram.data(), datagram.size(), MSG_NOSIGNAL,
                  reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (sent < 0 && errno == EINTR);
  return sent < 0 ? errno : 0;
}

// Sends head + message; a message too long for one datagram is cut to what the socket takes,
// with a mark of the cut right after the head, where a log daemon that cuts again keeps it.
// The errno of a failed send, 0 on success.
int SendEntry(const std::string& socket_path, const std::string& head, const std::string& message) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket_path.size() >= sizeof address.sun_path) return ENAMETOOLONG;
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  // A log daemon that does not read must not hang the end of a run.
  timeval limit{};
  limit.tv_sec = 5;
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  int error = SendOnce(fd, address, head + message);
  if (error == EMSGSIZE) {
    // The kernel takes a datagram of a little less than the send buffer.
    int buffer = 0;
    socklen_t length = sizeof buffer;
    std::size_t room = getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, &length) == 0 && buffer > 0
                           ? static_cast<std::size_t>(buffer)
                           : 64 * 1024;
    // Room for the mark with the longest numbers it can have.
    const std::size_t mark_size = CutMark(message.size(), message.size()).size();
    while (error == EMSGSIZE && room > head.size() + mark_size + 64) {
      const std::size_t keep = Utf8Prefix(message, room - head.size() - mark_size - 32);
      error = SendOnce(fd, address, head + CutMark(keep, message.size()) + message.substr(0, keep));
      room = room * 3 / 4;
    }
  }
  close(fd);
  return error;
}

}  // namespace

bool WriteEventLog(const std::string& message, std::int16_t type, std::int32_t id,
                   std::string& why) {
  const int priority = kFacilityUser * 8 + Severity(type);
  const std::string head = "<" + std::to_string(priority) + ">" + Timestamp() + " ZelJob[" +
                           std::to_string(getpid()) + "]: [EventID " + std::to_string(id) + "] ";
  const char* env = std::getenv("ZELJOB_EVENTLOG_SOCKET");
  const std::string path = env != nullptr && *env != '\0' ? env : "/dev/log";
  const int error = SendEntry(path, head, message);
  if (error == 0) return true;
  why = "the system log entry was not written: " + path + ": " + std::strerror(error) + " (" +
        std::to_string(error) + ")";
  return false;
}

void ShowEventLogFailure(const std::string& why) {
  ShowMessage(why, "ZelJob", MsgButtons::Ok, MsgIcon::None);
}

}  // namespace zeljob
