// Another, unprivileged user for tests that run as root and play an attack from a shared folder:
// made when missing (and removed again by the test that made it), and a child process that
// runs a piece of the test as that user.
#pragma once

#include <sys/types.h>

#include <functional>

namespace zeljob::test {

// Runs `body` in a child process that has become `uid`/`gid` (no supplementary groups); its
// exit status, -1 when it did not exit, 90 when the user could not be taken on.
int AsUser(uid_t uid, gid_t gid, const std::function<int()>& body);

// The user "zeljob-intruder".
class Intruder {
 public:
  Intruder();
  ~Intruder();
  Intruder(const Intruder&) = delete;
  Intruder& operator=(const Intruder&) = delete;

  bool ok() const { return uid_ != 0; }
  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }
  int Do(const std::function<int()>& body) const { return AsUser(uid_, gid_, body); }

  static constexpr const char* kName = "zeljob-intruder";

 private:
  bool made_ = false;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

}  // namespace zeljob::test
