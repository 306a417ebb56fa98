/*
 * Looks for a display by connecting to its Unix socket and closing it again, first for Wayland,
 * then for X11.
 */
#include "app/display_probe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace zeljob {
namespace {

bool SocketAnswers(const std::string& path) {
  sockaddr_un addr{};
  // The path must leave room for a terminating null, which the zeroed address supplies.
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  addr.sun_family = AF_UNIX;
  path.copy(addr.sun_path, path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

bool DisplayReachable() {
  if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland) {
    std::string path = wayland;
    if (path.front() != '/') {
      const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      path = std::string(runtime ? runtime : "") + "/" + path;
    }
    // A Wayland socket that does not answer is not the end: DISPLAY still gets its turn.
    if (SocketAnswers(path)) return true;
  }
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  const std::string text = display;
  // Only a local display (":N" or ":N.S") is probed; a remote one is given a try.
  if (text.front() != ':') return true;
  // For ":0.1" the dot is at 2, so one character, "0", is taken; without a dot the huge count
  // takes the rest, ":10" giving "10".
  const std::string number = text.substr(1, text.find('.') - 1);
  return SocketAnswers("/tmp/.X11-unix/X" + number);
}

}  // namespace zeljob
