/*
 * Takes, holds and describes the lock that keeps a second run off a job file. Taking it goes from
 * the job file's real path to the lock file beside it, checks the opened descriptor, sets the lock
 * on that descriptor and then writes the holder's lines. The descriptor stays open as long as the
 * object lives, because closing it gives the lock up. Runs that are refused, and JobRunGoing, read
 * those lines back to say who holds it.
 */
#include "engine/job_run_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "engine/stop_request.h"
#include "platform/trusted_file.h"
#include "util/local_time.h"

namespace zeljob {
namespace {

// How often a waiting run looks at the lock again; a stop request wakes it at once.
constexpr int kWaitStepMs = 200;

int OpenLockFile(const std::string& path, bool& writable) {
  // O_NOFOLLOW makes a symbolic link fail with ELOOP, and O_NONBLOCK keeps the open from hanging
  // on a FIFO put at this path.
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  writable = true;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
  if (fd < 0 && errno == EACCES) {
    // Root's lock file, which another user may read but not write.
    writable = false;
    fd = ::open(path.c_str(), O_RDONLY | kFlags);
  }
  return fd;
}

bool TrustedLockFile(int fd, const std::string& path, std::string& reason) {
  struct stat st {};
  // The check is made on the open descriptor, not the path, so the file that was judged is the
  // very one that gets locked.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      (st.st_uid == ::geteuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0)
    return true;
  reason = "the lock file " + path + " is not used: it is no regular file of " +
           OwnerName(::geteuid()) + " or root that only its owner may write" +
           (::fstat(fd, &st) == 0 ? " (it is " + OwnerName(st.st_uid) + "'s)" : "");
  return false;
}

// "the run TarkJob~12 (pid 345, started 2027-01-03 02:00:00)" from the lines the holder wrote:
// its pid, its start and, once known, its run id. The holder writes them just after it took the
// lock, so a moment may pass before they are there.
std::string HolderText(int fd) {
  std::string pid, start, run_id;
  // Up to 200 tries, 10 ms apart, so about 2 s at most. A holder that has not published its run id
  // costs the whole time and is then named by its pid, or as "pid unknown" when the file is empty.
  for (int tries = 0; tries < 200; ++tries) {
    char buffer[512] = "";
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    const std::string text(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    std::string fields[3];
    std::size_t at = 0;
    for (std::string& field : fields) {
      const std::size_t end = text.find('\n', at);
      // Only a field closed by a newline counts, so half-written text is not taken for a whole pid
      // or run id.
      if (end == std::string::npos) break;
      field = text.substr(at, end - at);
      at = end + 1;
    }
    pid = fields[0];
    start = fields[1];
    run_id = fields[2];
    if (!run_id.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return (run_id.empty() ? std::string("a run") : "the run " + run_id) + " (pid " +
         (pid.empty() ? std::string("unknown") : pid) +
         (start.empty() ? std::string() : ", started " + start) + ")";
}

std::string NowText() {
  const std::tm now = LocalTimeNow();
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &now);
  return text;
}

}  // namespace

// The path after links is absolute, so a slash is always found: /data/night.job gives
// /data/.night.job.lock.
std::string JobRunLockPath(const std::string& job_file, std::string& reason) {
  char real[PATH_MAX];
  if (::realpath(job_file.c_str(), real) == nullptr) {
    reason = "the job file " + job_file + " cannot be found: " + std::strerror(errno);
    return {};
  }
  const std::string path = real;
  const std::size_t slash = path.rfind('/');
  return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".lock";
}

JobRunLock::~JobRunLock() {
  if (fd_ < 0) return;
  // The next holder writes its own lines; until then none is there to be named wrongly.
  if (writable_) {
    // Emptied while the lock is still held; after the close this could wipe the lines of the next
    // holder.
    [[maybe_unused]] const int emptied = ::ftruncate(fd_, 0);
  }
  ::close(fd_);
}

JobRunLock::Outcome JobRunLock::TryTake(const std::string& job_file, std::string& text) {
  return Take(job_file, text, true);
}

JobRunLock::Outcome JobRunLock::Take(const std::string& job_file, std::string& text,
                                     bool name_holder) {
  // Taking a lock this object already holds succeeds without opening the file again.
  if (fd_ >= 0) return Outcome::kTaken;
  const std::string path = JobRunLockPath(job_file, text);
  if (path.empty()) return Outcome::kRefused;
  bool writable = false;
  const int fd = OpenLockFile(path, writable);
  if (fd < 0) {
    text = "the lock file " + path + " cannot be opened: " +
           (errno == ELOOP ? std::string("it is a symbolic link") : std::strerror(errno));
    return Outcome::kRefused;
  }
  if (!TrustedLockFile(fd, path, text)) {
    ::close(fd);
    return Outcome::kRefused;
  }
  // The zeroed start and length cover the whole file, and an open file description lock needs
  // l_pid to be 0.
  struct flock lock {};
  // A write lock needs a descriptor open for writing. Read locks do not exclude each other, but
  // they do conflict with a write lock.
  lock.l_type = writable ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    // Kept at once, since the calls below may change errno.
    const int error = errno;
    const bool held = error == EAGAIN || error == EACCES;
    // Wait passes name_holder as false when it tries again, so that its polling is not slowed by
    // the up to 2 s HolderText may take.
    if (held && name_holder) text = HolderText(fd);
    if (!held) text = "the lock file " + path + " cannot be locked: " + std::strerror(error);
    ::close(fd);
    return held ? Outcome::kHeld : Outcome::kRefused;
  }
  fd_ = fd;
  writable_ = writable;
  start_ = NowText();
  WriteHolder();
  return Outcome::kTaken;
}

void JobRunLock::Publish(const std::string& run_id) {
  run_id_ = run_id;
  WriteHolder();
}

void JobRunLock::WriteHolder() {
  if (fd_ < 0 || !writable_) return;
  const std::string text =
      std::to_string(::getpid()) + "\n" + start_ + "\n" + (run_id_.empty() ? "" : run_id_ + "\n");
  // What names the holder only: a lock file that cannot take it still holds the lock.
  if (::ftruncate(fd_, 0) == 0) {
    [[maybe_unused]] const ssize_t n = ::pwrite(fd_, text.data(), text.size(), 0);
  }
}

bool JobRunLock::Pause(StopRequest* stop) {
  if (stop != nullptr && stop->Requested()) return false;
  // poll ignores a negative descriptor, so without a stop request this is a plain sleep of one
  // step.
  pollfd wake{stop != nullptr ? stop->WakeDescriptor() : -1, POLLIN, 0};
  ::poll(&wake, 1, kWaitStepMs);
  return stop == nullptr || !stop->Requested();
}

std::string JobRunGoing(const std::string& job_file) {
  std::string reason;
  const std::string path = JobRunLockPath(job_file, reason);
  if (path.empty()) return {};
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {};
  struct flock lock {};
  // Asking about a write lock finds holders of either kind; a read lock would not conflict with
  // another read lock.
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  std::string holder;
  if (::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK) holder = HolderText(fd);
  ::close(fd);
  return holder;
}

}  // namespace zeljob
