#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/stale_temp_files.h"
#include "platform/write_target.h"

namespace zeljob {
namespace {

constexpr std::size_t kBufferBytes = 1 << 18;

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Removes the temporaries of `prefix` that killed writers left, then makes one of its own and
// holds it locked until it is renamed or removed: the lock tells other writers it is alive.
int CreateLockedTemp(const std::filesystem::path& folder, const std::string& prefix, uid_t owner,
                     std::string& name) {
  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    RemoveStaleTempFiles(dir_fd, prefix, owner);
    ::close(dir_fd);
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    name = (folder / (prefix + "XXXXXX")).string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    int locked;
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    // Without locks on this file system no writer can remove another's temporary either.
    if (locked != 0) return fd;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
    ::close(fd);  // another writer took it for stale before we locked it
  }
  errno = EAGAIN;
  return -1;
}

// Whether the replaced file's owner and group carry over: when the file is the running user's
// own, or lies in a folder of its owner's that no one else may write to, so that only that owner
// could have put it there. A file that someone else could have planted (a placeholder in a 1777
// report folder) is not handed back to them: the new file is the running user's.
bool KeepsOwner(const struct stat& old, const std::filesystem::path& folder) {
  if (old.st_uid == ::geteuid()) return true;
  struct stat held {};
  if (::stat(folder.c_str(), &held) != 0) return false;
  return held.st_uid == old.st_uid && (held.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The temporary file beside the target, open for writing; its name in `name`.
int CreateTemp(const std::filesystem::path& target, const std::filesystem::path& folder,
               const AtomicFileOptions& options, uid_t owner, std::string& name) {
  if (options.owner_tag.empty()) {
    name = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    return ::mkostemp(name.data(), O_CLOEXEC);
  }
  return CreateLockedTemp(folder, TempNamePrefix(target.filename().string(), options.owner_tag),
                          owner, name);
}

// Set-user-id, set-group-id and sticky bits never carry over: on a file of someone else's
// choosing they would make the new contents run as them.
mode_t NewFileMode(const AtomicFileOptions& options, bool keeps_owner, const struct stat& old) {
  mode_t mode = (options.holds_secret ? 0600 : 0666) & ~CurrentUmask();
  if (options.mode)
    mode = static_cast<mode_t>(*options.mode & 07777);
  else if (keeps_owner)
    mode = old.st_mode & 0777;
  if (options.holds_secret) mode &= 0700;
  return mode;
}

}  // namespace

AtomicFile::~AtomicFile() {
  Discard();
}

void AtomicFile::Fail(int err) {
  if (!failed_) error_ = std::strerror(err);
  failed_ = true;
}

void AtomicFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

bool AtomicFile::Open(const std::string& path, const AtomicFileOptions& options) {
  namespace fs = std::filesystem;
  Discard();
  options_ = options;
  failed_ = false;
  error_.clear();
  buffer_.clear();
  if (path.empty()) {
    Fail(ENOENT);
    return false;
  }
  // Replace the file a link points to, not the link; but never through a link that someone else
  // could have planted. The rename below then follows no link of its own.
  std::string resolved;
  if (!ResolveWriteTarget(path, resolved, error_)) {
    failed_ = true;
    return false;
  }
  const fs::path target(resolved);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");

  struct stat old_stat {};
  const bool existed = ::stat(target.c_str(), &old_stat) == 0;
  if (existed && S_ISDIR(old_stat.st_mode)) {
    Fail(EISDIR);
    return false;
  }
  // The rename would replace a write-protected file as well; a plain write would not.
  if (existed && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    Fail(errno);
    return false;
  }
  const bool keeps_owner = existed && KeepsOwner(old_stat, folder);
  std::string name;
  const int fd =
      CreateTemp(target, folder, options, keeps_owner ? old_stat.st_uid : ::geteuid(), name);
  if (fd < 0) {
    Fail(errno);
    return false;
  }
  fd_ = fd;
  temp_ = name;
  target_ = target.string();
  folder_ = folder.string();
  mode_ = static_cast<int>(NewFileMode(options, keeps_owner, old_stat));
  if (keeps_owner) {
    // Keep the owner where the system lets us; a plain user cannot, and that is fine.
    [[maybe_unused]] const int owner_kept = ::fchown(fd_, old_stat.st_uid, old_stat.st_gid);
  }
  if (::fchmod(fd_, static_cast<mode_t>(mode_)) != 0) {
    Fail(errno);
    Discard();
    return false;
  }
  buffer_.reserve(kBufferBytes);
  return true;
}

bool AtomicFile::Flush() {
  std::string_view data = buffer_;
  while (!failed_ && !data.empty()) {
    const ssize_t n = ::write(fd_, data.data(), data.size());
    if (n < 0) {
      if (errno != EINTR) Fail(errno);
      continue;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  buffer_.clear();
  return !failed_;
}

void AtomicFile::Write(std::string_view data) {
  if (failed_ || fd_ < 0) return;
  if (buffer_.size() + data.size() > kBufferBytes && !Flush()) return;
  if (data.size() >= kBufferBytes) {
    buffer_.assign(data);
    Flush();
    return;
  }
  buffer_.append(data);
}

bool AtomicFile::Commit() {
  if (fd_ < 0) {
    if (!failed_) Fail(EBADF);
    return false;
  }
  Flush();
  if (!failed_ && options_.durable && ::fsync(fd_) != 0) Fail(errno);
  // A locked temporary stays locked through the rename (the lock lives while one descriptor of
  // it is open), or another writer could take it for stale in between.
  const int lock_fd = options_.owner_tag.empty() ? -1 : ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (::close(fd_) != 0) Fail(errno);
  fd_ = -1;
  if (!failed_ && ::rename(temp_.c_str(), target_.c_str()) != 0) Fail(errno);
  if (failed_) Discard();
  if (lock_fd >= 0) ::close(lock_fd);
  if (failed_) return false;
  temp_.clear();
  if (!options_.durable) return true;
  // Make the rename itself durable; a failure here no longer endangers either file.
  const int dir_fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return true;
}

}  // namespace zeljob
