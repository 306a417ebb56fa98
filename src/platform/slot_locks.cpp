#include "platform/slot_locks.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/trusted_file.h"

namespace zeljob {
namespace {

bool LockSlot(int fd, short type, int command) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, command, &lock) == 0;
}

}  // namespace

std::string PoolFolder() {
  if (const char* set = std::getenv(kPoolFolderEnv); set != nullptr && *set != '\0') return set;
  if (geteuid() == 0) return "/run/zeljob";
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/')
    return std::string(runtime) + "/zeljob";
  return "/run/user/" + std::to_string(geteuid()) + "/zeljob";
}

SlotLocks::SlotLocks(std::string folder) : folder_(std::move(folder)) {}

SlotLocks::~SlotLocks() {
  for (auto& [pool, slots] : pools_)
    for (Slot& slot : slots)
      if (slot.fd >= 0) close(slot.fd);
  if (inotify_fd_ >= 0) close(inotify_fd_);
}

bool SlotLocks::Ready(std::string& reason) {
  if (ready_) return true;
  // Only the user (or root) may add slot files; others must not take or plant them.
  if (mkdir(folder_.c_str(), 0755) != 0 && errno != EEXIST) {
    reason = "the pool folder " + folder_ + " cannot be made: " + std::strerror(errno);
    return false;
  }
  if (!IsTrustedFolder(folder_, reason)) return false;
  // Watched before the first try, so that a slot given back after it still wakes the wait.
  inotify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_fd_ >= 0 && inotify_add_watch(inotify_fd_, folder_.c_str(), IN_CLOSE_WRITE) < 0) {
    close(inotify_fd_);
    inotify_fd_ = -1;  // the run's pause still brings it back to try again
  }
  ready_ = true;
  return true;
}

int SlotLocks::OpenSlot(const std::string& pool, int slot, std::string& reason) {
  const std::string path = folder_ + "/" + pool + "." + std::to_string(slot + 1) + ".slot";
  const int fd =
      open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) {
    reason = errno == ELOOP
                 ? "the slot file " + path + " is a link"
                 : "the slot file " + path + " cannot be opened: " + std::strerror(errno);
    return -1;
  }
  struct stat st {};
  std::string why;
  if (fstat(fd, &st) != 0) {
    why = std::string("cannot be read: ") + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = "is no regular file";
  } else if (st.st_uid != geteuid() && st.st_uid != 0) {
    why = "belongs to " + OwnerName(st.st_uid);
  } else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    why = "may be written by others";
  }
  if (!why.empty()) {
    close(fd);
    reason = "the slot file " + path + " " + why;
    return -1;
  }
  return fd;
}

SlotLocks::Take SlotLocks::TryTake(const std::string& pool, int slots, int& slot,
                                   std::string& reason) {
  if (!Ready(reason)) return Take::kRefused;
  std::vector<Slot>& held = pools_[pool];
  if (held.size() < static_cast<std::size_t>(slots)) held.resize(static_cast<std::size_t>(slots));
  for (int k = 0; k < slots; ++k) {
    Slot& s = held[static_cast<std::size_t>(k)];
    if (s.held) continue;
    if (s.fd < 0 && (s.fd = OpenSlot(pool, k, reason)) < 0) return Take::kRefused;
    if (LockSlot(s.fd, F_WRLCK, F_OFD_SETLK)) {
      s.held = true;
      slot = k;
      return Take::kTaken;
    }
    if (errno != EAGAIN && errno != EACCES) {
      reason = "the slot file of pool " + pool + " cannot be locked: " + std::strerror(errno);
      return Take::kRefused;
    }
  }
  return Take::kFull;
}

void SlotLocks::Release(const std::string& pool, int slot) {
  auto it = pools_.find(pool);
  if (it == pools_.end() || slot < 0 || static_cast<std::size_t>(slot) >= it->second.size()) return;
  Slot& s = it->second[static_cast<std::size_t>(slot)];
  if (!s.held) return;
  // The close frees the lock and wakes the runs that wait for the pool.
  close(s.fd);
  s.fd = -1;
  s.held = false;
}

int SlotLocks::InUse(const std::string& pool, int slots) {
  std::vector<Slot>& held = pools_[pool];
  if (held.size() < static_cast<std::size_t>(slots)) held.resize(static_cast<std::size_t>(slots));
  int in_use = 0;
  for (int k = 0; k < slots; ++k) {
    Slot& s = held[static_cast<std::size_t>(k)];
    std::string reason;
    if (s.held) {
      ++in_use;
      continue;
    }
    if (s.fd < 0 && (s.fd = OpenSlot(pool, k, reason)) < 0) continue;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(s.fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK) ++in_use;
  }
  return in_use;
}

void SlotLocks::DrainWakes() {
  if (inotify_fd_ < 0) return;
  char buffer[4096];
  while (read(inotify_fd_, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace zeljob
