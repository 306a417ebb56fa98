#include "platform/write_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

namespace zeljob {
namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

std::deque<std::string> Names(const std::string& path) {
  std::deque<std::string> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string Parent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// The kernel's rule for links in sticky folders, made for every folder: the link is the user's
// own, or nobody but the user (and root) could have put it there.
bool MayFollow(const struct stat& link, const std::string& folder) {
  const uid_t me = ::geteuid();
  if (link.st_uid == me) return true;
  struct stat held {};
  if (::stat(folder.c_str(), &held) != 0) return false;
  return (held.st_uid == me || held.st_uid == 0) && (held.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool ReadLink(const std::string& path, std::size_t size_hint, std::string& text) {
  std::vector<char> buffer(size_hint > 0 ? size_hint + 1 : 256);
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      text.assign(buffer.data(), static_cast<std::size_t>(n));
      return true;
    }
    buffer.resize(buffer.size() * 2);  // the link changed since its lstat
  }
}

}  // namespace

bool ResolveWriteTarget(const std::string& path, std::string& target, std::string& reason) {
  if (path.empty()) {
    reason = std::strerror(ENOENT);
    return false;
  }
  std::string resolved = "/";
  if (path.front() != '/') {
    std::vector<char> here(4096);
    while (::getcwd(here.data(), here.size()) == nullptr) {
      if (errno != ERANGE) {
        reason = std::strerror(errno);
        return false;
      }
      here.resize(here.size() * 2);
    }
    resolved = here.data();
  }
  std::deque<std::string> left = Names(path);
  int links = 0;
  while (!left.empty()) {
    const std::string name = std::move(left.front());
    left.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      resolved = Parent(resolved);
      continue;
    }
    const std::string next = Join(resolved, name);
    struct stat st {};
    if (::lstat(next.c_str(), &st) != 0) {
      // Missing (or not to be looked at): the rest stays as it is, and the write itself fails
      // with the system's reason if it must.
      resolved = next;
      for (const std::string& rest : left) resolved = Join(resolved, rest);
      break;
    }
    if (!S_ISLNK(st.st_mode)) {
      resolved = next;
      continue;
    }
    if (!MayFollow(st, resolved)) {
      reason = next + " is a link another user could have made";
      return false;
    }
    std::string text;
    if (++links > kMaxLinks) {
      reason = std::strerror(ELOOP);
      return false;
    }
    if (!ReadLink(next, static_cast<std::size_t>(st.st_size), text)) {
      reason = std::strerror(errno);
      return false;
    }
    if (!text.empty() && text.front() == '/') resolved = "/";
    std::deque<std::string> inner = Names(text);
    left.insert(left.begin(), inner.begin(), inner.end());
  }
  target = resolved;
  return true;
}

}  // namespace zeljob
