#include "support/other_user.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace zeljob::test {

bool BecomeUser(uid_t uid, gid_t gid) {
  return setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0;
}

int AsUser(uid_t uid, gid_t gid, const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (!BecomeUser(uid, gid)) _exit(90);
    _exit(body());
  }
  if (pid < 0) return -1;
  int status = 0;
  pid_t waited;
  while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  return waited == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ActingAsNonRoot::ActingAsNonRoot(const std::string& folder) {
  if (geteuid() != 0) return;
  const uid_t id = FreeUserId();
  ok_ = id != 0 && chown(folder.c_str(), id, static_cast<gid_t>(id)) == 0 && seteuid(id) == 0;
  switched_ = ok_;
}

ActingAsNonRoot::~ActingAsNonRoot() {
  if (switched_ && seteuid(0) != 0) _exit(91);  // a test that cannot be root again is lost
}

uid_t FreeUserId() {
  // Far from where accounts are handed out (counting up from 100 and 1000), so that an account
  // made while tests run hardly ever gets the id a test uses; 65534 above is nobody's.
  for (uid_t id = 64999; id >= 60000; --id)
    if (getpwuid(id) == nullptr && getgrgid(static_cast<gid_t>(id)) == nullptr) return id;
  return 0;
}

}  // namespace zeljob::test
