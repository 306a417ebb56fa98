// Another, unprivileged user for tests that run as root and play an attack from a shared folder.
// It is a user and group id that no account and no group has: root's child processes take it on
// without any entry, so no test changes the machine's user database (adding and removing an
// account while other programs do the same can leave entries behind that break every later run).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace zeljob::test {

// Makes this process `uid`/`gid` with no supplementary groups; false when the system refused.
// For a child process that is to go on as that user.
bool BecomeUser(uid_t uid, gid_t gid);

// Runs `body` in a child process that has become `uid`/`gid` (no supplementary groups); its
// exit status, -1 when it did not exit, 90 when the user could not be taken on.
int AsUser(uid_t uid, gid_t gid, const std::function<int()>& body);

// The highest number below 65000 that is neither a user id nor a group id of any entry the
// system knows (files, directory services), or 0 when there is none.
uid_t FreeUserId();

// While it lives, this process acts as a user that is not root, for code that picks its folders
// by who runs it: as root its effective user id becomes a free one, which is given `folder`;
// otherwise nothing changes. Files made meanwhile belong to that id.
class ActingAsNonRoot {
 public:
  explicit ActingAsNonRoot(const std::string& folder);
  ~ActingAsNonRoot();
  ActingAsNonRoot(const ActingAsNonRoot&) = delete;
  ActingAsNonRoot& operator=(const ActingAsNonRoot&) = delete;
  bool ok() const { return ok_; }

 private:
  bool switched_ = false;
  bool ok_ = true;
};

// A user of the free id, whose group is the group of the same number.
class OtherUser {
 public:
  OtherUser() : uid_(FreeUserId()), gid_(static_cast<gid_t>(uid_)) {}

  bool ok() const { return uid_ != 0; }
  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }
  int Do(const std::function<int()>& body) const { return AsUser(uid_, gid_, body); }

 private:
  uid_t uid_;
  gid_t gid_;
};

}  // namespace zeljob::test
