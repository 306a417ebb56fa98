/*
 * Fills a temporary file beside the target and renames it over the target once its data is
 * flushed, so a reader finds either the old contents or the new. A failure after the temporary
 * file is created and before the rename takes effect removes it and reports the system's reason.
 */
#include "jobfile/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace zeljob {
namespace {

std::string Reason(int err) {
  return std::strerror(err);
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take only part of the data; the loop goes on with the rest.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

mode_t CurrentUmask() {
  // The mask can be read only by setting it, so the next call puts it back.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view data, std::string& error) {
  namespace fs = std::filesystem;
  if (path.empty()) {
    error = Reason(ENOENT);
    return false;
  }
  fs::path target(path);
  std::error_code ec;
  // Replace the file a link points to, not the link.
  if (fs::is_symlink(fs::symlink_status(target, ec))) {
    fs::path resolved = fs::weakly_canonical(target, ec);
    if (ec) {
      error = ec.message();
      return false;
    }
    target = resolved;
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");

  struct stat old_stat {};
  const bool existed = ::stat(target.c_str(), &old_stat) == 0;
  if (existed && S_ISDIR(old_stat.st_mode)) {
    error = Reason(EISDIR);
    return false;
  }

  // In the target's folder, because rename cannot cross file systems; job.xml gets a name such as
  // .job.xml.Ab12Cd.
  std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  std::vector<char> temp_name(pattern.begin(), pattern.end());
  temp_name.push_back('\0');
  const int fd = ::mkostemp(temp_name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = Reason(errno);
    return false;
  }
  auto fail = [&](int err) {
    ::close(fd);
    ::unlink(temp_name.data());
    error = Reason(err);
    return false;
  };
  // mkostemp creates the file with mode 0600, so the mode is set explicitly: under a umask of 022
  // a new file gets 0644.
  const mode_t mode = existed ? (old_stat.st_mode & 07777) : (0666 & ~CurrentUmask());
  if (existed) {
    // Keep the owner where the system lets us; a plain user cannot, and that is fine.
    [[maybe_unused]] const int owner_kept = ::fchown(fd, old_stat.st_uid, old_stat.st_gid);
  }
  // Comes after fchown, which may clear the set-user-ID and set-group-ID bits.
  if (::fchmod(fd, mode) != 0) return fail(errno);
  if (!WriteAll(fd, data)) return fail(errno);
  // Without this flush before the rename, a crash could leave the target's name on incomplete
  // data.
  if (::fsync(fd) != 0) return fail(errno);
  // From here on errors are handled without fail, which would close the descriptor a second time.
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp_name.data());
    error = Reason(err);
    return false;
  }
  if (::rename(temp_name.data(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp_name.data());
    error = Reason(err);
    return false;
  }
  // Make the rename itself durable; a failure here no longer endangers either file.
  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return true;
}

}  // namespace zeljob
