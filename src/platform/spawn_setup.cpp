#include "platform/spawn_setup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

extern char** environ;

namespace zeljob {

SpawnSetup::SpawnSetup() {
  posix_spawn_file_actions_init(&actions_);
  posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_init(&attr_);
  sigset_t all;
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr_, &all);
  posix_spawnattr_setsigmask(&attr_, &none);
  posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

SpawnSetup::~SpawnSetup() {
  posix_spawnattr_destroy(&attr_);
  posix_spawn_file_actions_destroy(&actions_);
}

void SpawnSetup::ErrorInto(const std::string& path) {
  posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
}

void SpawnSetup::ErrorOnto(int fd) {
  posix_spawn_file_actions_adddup2(&actions_, fd, STDERR_FILENO);
}

void SpawnSetup::OwnProcessGroup() {
  short flags = 0;
  posix_spawnattr_getflags(&attr_, &flags);
  posix_spawnattr_setpgroup(&attr_, 0);
  posix_spawnattr_setflags(&attr_, static_cast<short>(flags | POSIX_SPAWN_SETPGROUP));
}

int SpawnSetup::Spawn(pid_t& pid, const std::string& path, const std::vector<std::string>& args,
                      bool search_path) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return search_path ? posix_spawnp(&pid, path.c_str(), &actions_, &attr_, argv.data(), environ)
                     : posix_spawn(&pid, path.c_str(), &actions_, &attr_, argv.data(), environ);
}

}  // namespace zeljob
