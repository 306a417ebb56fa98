/*
 * Searches PATH itself to turn a program text into a path, and prepares the fallback of running a
 * file through a shell. The shell's path is the one state shared here: SetFallbackShell replaces
 * it, and later FallbackShell and ShellArgv calls see the new text. No lock guards it.
 */
#include "platform/program_resolution.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace zeljob {
namespace {

std::string& ShellPath() {
  static std::string path = "/bin/sh";
  return path;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string ResolveProgram(const std::string& program) {
  std::string path = program;
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
    path = path.substr(1, path.size() - 2);
  if (path.empty() || path.find('/') != std::string::npos) return path;
  const char* path_env = std::getenv("PATH");
  const std::string dirs = path_env ? path_env : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // After the last entry start is one past the end: "/a:/b" has 5 characters and gives starts 0, 3
  // and 6, which ends the loop.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    start = end + 1;
    if (dir.empty()) continue;  // an empty entry would mean the current folder: see below
    const std::string candidate = dir + "/" + path;
    // X_OK alone would also accept a folder, where it means search permission.
    if (IsRegularFile(candidate) && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "./" + path;
}

// A binary file (a NUL in its first block) is not handed to the shell, which would only read
// garbage commands from it.
bool ShellCanRun(const std::string& path) {
  if (!IsRegularFile(path)) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char block[512];
  const ssize_t n = read(fd, block, sizeof block);
  close(fd);
  // The sign is tested first because -1 cast to size_t would be a huge length; an empty file
  // passes.
  return n >= 0 && std::memchr(block, '\0', static_cast<std::size_t>(n)) == nullptr;
}

bool LacksRunBit(const std::string& path) {
  return IsRegularFile(path) && access(path.c_str(), X_OK) != 0;
}

const std::string& FallbackShell() {
  return ShellPath();
}

void SetFallbackShell(const std::string& path) {
  ShellPath() = path.empty() ? "/bin/sh" : path;
}

std::vector<std::string> ShellArgv(std::vector<std::string> argv) {
  // argv[0] stays in place and becomes the script the shell reads.
  argv.insert(argv.begin(), ShellPath());
  return argv;
}

}  // namespace zeljob
