// One resume of a run record at a time: an open file description lock (F_OFD_SETLK) on a lock
// file beside the record, held for the whole resume and freed by the kernel when the resuming
// program ends in any way. The lock file holds the holder's pid, which the lock cannot tell.
#pragma once

#include <string>

namespace zeljob {

class ResumeLock {
 public:
  ResumeLock() = default;
  ~ResumeLock();
  ResumeLock(const ResumeLock&) = delete;
  ResumeLock& operator=(const ResumeLock&) = delete;

  // Takes the lock of the record `record_path` (absolute, in a folder that passed the trusted
  // file rule): ".<record name>.lock" beside it, created when missing, never through a link,
  // and used only when it is a regular file of the user the program runs as or root that no
  // one else may write to. False with the reason; when another resume holds it, the reason
  // names that one's pid.
  bool Take(const std::string& record_path, std::string& reason);

 private:
  int fd_ = -1;
};

}  // namespace zeljob
