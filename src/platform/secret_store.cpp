#include "platform/secret_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/trusted_file.h"

namespace zeljob {
namespace {

// An argument of a program can hold no more than the kernel's 128 KiB per string.
constexpr std::size_t kMaxSecretBytes = 64 * 1024;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// True when the access ACL of `fd` grants anything to someone other than the owner and the user
// the program runs as. Where a file has such an ACL, its group bits are the ACL's mask, not a
// group's permissions: the service manager gives a unit's user its credentials that way.
bool AclOpensToOthers(int fd, mode_t mode, bool& has_acl) {
  has_acl = false;
  std::uint8_t buffer[1024];
  const ssize_t n = ::fgetxattr(fd, "system.posix_acl_access", buffer, sizeof buffer);
  if (n < 4) return false;
  has_acl = true;
  // Version 2: a 4-byte header, then entries of tag (2 bytes), permissions (2) and id (4).
  constexpr std::uint16_t kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08, kMask = 0x10;
  std::uint16_t mask = 07;
  for (ssize_t at = 4; at + 8 <= n; at += 8) {
    std::uint16_t tag = 0, perm = 0;
    std::memcpy(&tag, buffer + at, 2);
    std::memcpy(&perm, buffer + at + 2, 2);
    if (tag == kMask) mask = perm;
  }
  for (ssize_t at = 4; at + 8 <= n; at += 8) {
    std::uint16_t tag = 0, perm = 0;
    std::uint32_t id = 0;
    std::memcpy(&tag, buffer + at, 2);
    std::memcpy(&perm, buffer + at + 2, 2);
    std::memcpy(&id, buffer + at + 4, 4);
    if ((perm & mask) == 0) continue;
    if (tag == kUser && id != ::geteuid()) return true;
    if (tag == kGroupObj || tag == kGroup) return true;
  }
  return (mode & S_IRWXO) != 0;
}

// The rule for a secrets file or folder: it belongs to the user the program runs as (or root,
// where `root_may_own`: the service manager's folder), and neither group nor others may use it.
bool Passes(int fd, const std::string& what, bool root_may_own, std::string& reason) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    reason = what + " cannot be examined (" + std::strerror(errno) + ")";
    return false;
  }
  const uid_t me = ::geteuid();
  if (st.st_uid != me && !(root_may_own && st.st_uid == 0)) {
    reason = what + " belongs to " + OwnerName(st.st_uid) + ", not to " + OwnerName(me);
    return false;
  }
  bool has_acl = false;
  const bool opened = AclOpensToOthers(fd, st.st_mode, has_acl);
  if (has_acl ? opened : (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    reason = what + " may be used by group or others (mode " + ModeText(st.st_mode) +
             "); only its owner may read it";
    return false;
  }
  return true;
}

enum class Found { kValue, kRefused, kMissing };

// Looks for `name` in `folder`; kMissing when the folder or the file is not there.
Found ReadFrom(const std::string& folder, const std::string& name, bool root_may_own,
               std::string& value, std::string& reason) {
  const Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Found::kMissing;
    reason = "the folder " + folder + " cannot be opened (" + std::strerror(errno) + ")";
    return Found::kRefused;
  }
  const std::string path = folder + "/" + name;
  const Fd file(::openat(dir.get(), name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) {
    if (errno == ENOENT) return Found::kMissing;
    reason = path + " cannot be opened (" + std::strerror(errno) + ")";
    return Found::kRefused;
  }
  if (!Passes(dir.get(), "the folder " + folder, root_may_own, reason)) return Found::kRefused;
  struct stat st {};
  if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    reason = path + " is no regular file";
    return Found::kRefused;
  }
  if (!Passes(file.get(), path, root_may_own, reason)) return Found::kRefused;
  if (static_cast<std::size_t>(st.st_size) > kMaxSecretBytes) {
    reason = path + " is larger than 64 KiB";
    return Found::kRefused;
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = path + " cannot be read (" + std::strerror(errno) + ")";
      return Found::kRefused;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kMaxSecretBytes) {
      reason = path + " is larger than 64 KiB";
      return Found::kRefused;
    }
  }
  if (text.ends_with('\n')) text.pop_back();
  if (text.ends_with('\r')) text.pop_back();
  if (text.find('\0') != std::string::npos) {
    reason = path + " holds a NUL byte, which no program argument can carry";
    return Found::kRefused;
  }
  value = std::move(text);
  return Found::kValue;
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_dir != nullptr)
    return pw->pw_dir;
  return "/";
}

// Makes `folder` and the folders above it that are missing, each with mode 0700.
bool MakeFolders(const std::string& folder, std::string& reason) {
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      reason = "the folder " + part + " cannot be made (" + std::strerror(errno) + ")";
      return false;
    }
  }
  return true;
}

}  // namespace

std::string UserSecretsFolder() {
  if (::geteuid() == 0) return "/etc/zeljob/secrets";
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base = config != nullptr && config[0] == '/' ? config : HomeFolder() + "/.config";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/zeljob/secrets";
}

bool ReadSecret(const std::string& name, std::string& value, std::string& reason) {
  value.clear();
  std::string why;
  const char* credentials = std::getenv("CREDENTIALS_DIRECTORY");
  std::string looked;
  if (credentials != nullptr && credentials[0] != '\0') {
    looked = std::string(credentials) + " (CREDENTIALS_DIRECTORY) ";
    switch (ReadFrom(credentials, name, true, value, why)) {
      case Found::kValue:
        return true;
      case Found::kRefused:
        reason = "the secret \"" + name + "\" is refused: " + why;
        return false;
      case Found::kMissing:
        break;
    }
  }
  const std::string folder = UserSecretsFolder();
  switch (ReadFrom(folder, name, false, value, why)) {
    case Found::kValue:
      return true;
    case Found::kRefused:
      reason = "the secret \"" + name + "\" is refused: " + why;
      return false;
    case Found::kMissing:
      break;
  }
  reason = "the secret \"" + name + "\" is " + (looked.empty() ? "not in " : "in neither ") +
           looked + (looked.empty() ? "" : "nor ") + folder;
  return false;
}

bool UserSecretExists(const std::string& name) {
  struct stat st {};
  return ::lstat((UserSecretsFolder() + "/" + name).c_str(), &st) == 0;
}

bool WriteSecret(const std::string& name, const std::string& value, std::string& path,
                 std::string& reason) {
  const std::string folder = UserSecretsFolder();
  path = folder + "/" + name;
  if (!MakeFolders(folder, reason)) return false;
  const Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) {
    reason = "the folder " + folder + " cannot be opened (" + std::strerror(errno) + ")";
    return false;
  }
  if (!Passes(dir.get(), "the folder " + folder, false, reason)) return false;
  // Written beside its place and renamed there, so that a run never reads half a value.
  const std::string temp = "." + name + ".new" + std::to_string(::getpid());
  const int fd =
      ::openat(dir.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    reason = path + " cannot be written (" + std::strerror(errno) + ")";
    return false;
  }
  const std::string text = value + "\n";
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                       ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
  const int write_error = errno;
  ::close(fd);
  if (!written || ::renameat(dir.get(), temp.c_str(), dir.get(), name.c_str()) != 0) {
    const int error = written ? errno : write_error;
    ::unlinkat(dir.get(), temp.c_str(), 0);
    reason = path + " cannot be written (" + std::strerror(error) + ")";
    return false;
  }
  return true;
}

}  // namespace zeljob
