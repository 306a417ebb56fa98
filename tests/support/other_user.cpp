/*
 * Runs a test's code under another user id in a forked child, and creates that user when the
 * system lacks it.
 */
#include "support/other_user.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace zeljob::test {

int AsUser(uid_t uid, gid_t gid, const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    // Groups and gid go first, since the process may no longer change them once setuid has given
    // up root.
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(90);
    // _exit skips the exit handlers and stream flushing inherited from the parent.
    _exit(body());
  }
  if (pid < 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Intruder::Intruder() {
  if (getpwnam(kName) == nullptr) {
    const std::string add =
        std::string("useradd --system --no-create-home --shell /usr/sbin/nologin ") + kName +
        " >/dev/null 2>&1";
    // Another test may hold the user files' lock for a while on a busy machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (getpwnam(kName) == nullptr && std::chrono::steady_clock::now() < deadline) {
      made_ = std::system(add.c_str()) == 0;
      if (!made_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  // Looked up again after the attempts; if the user is still missing, uid_ stays 0 and ok() is
  // false.
  if (const passwd* pw = getpwnam(kName)) {
    uid_ = pw->pw_uid;
    gid_ = pw->pw_gid;
  }
}

Intruder::~Intruder() {
  if (made_) [[maybe_unused]]
    int rc = std::system((std::string("userdel ") + kName).c_str());
}

}  // namespace zeljob::test
