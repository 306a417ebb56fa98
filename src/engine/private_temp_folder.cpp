/*
 * Makes a uniquely named folder, keeps it open as fd_ and creates files through that descriptor,
 * noting their names in made_. The destructor unlinks those names and then removes the folder.
 * Create has to succeed before Write; fd_ at -1 means there is nothing to write into or to remove.
 */
#include "engine/private_temp_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/new_file.h"

namespace zeljob {

PrivateTempFolder::~PrivateTempFolder() {
  if (fd_ < 0) return;
  for (const std::string& name : made_) unlinkat(fd_, name.c_str(), 0);
  close(fd_);
  std::string bare = path_;
  bare.pop_back();
  // rmdir takes only an empty folder, so one that holds other files stays.
  rmdir(bare.c_str());
}

bool PrivateTempFolder::Create(std::string& reason) {
  const char* env = std::getenv("TMPDIR");
  std::string pattern = env != nullptr && *env == '/' ? env : "/tmp";
  while (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
  pattern += "/zeljob-run-XXXXXX";
  // mkdtemp replaces the X's in place; from here on `pattern` is the real path.
  if (mkdtemp(pattern.data()) == nullptr) {  // mode 0700
    reason = "no private temporary folder (" + pattern + "): " + std::strerror(errno);
    return false;
  }
  fd_ = open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0) {
    reason =
        "the private temporary folder " + pattern + " cannot be opened: " + std::strerror(errno);
    rmdir(pattern.c_str());
    return false;
  }
  path_ = pattern + "/";
  return true;
}

bool PrivateTempFolder::Write(const std::string& name, const std::string& bytes,
                              std::string& reason) {
  if (fd_ < 0) {
    reason = "no private temporary folder";
    return false;
  }
  if (!WriteNewFileAt(fd_, name, bytes, 0600, reason)) return false;
  made_.push_back(name);
  return true;
}

}  // namespace zeljob
