// The start of every child of the program: standard input from /dev/null, default signal
// handling and nothing blocked, whatever the program ignores or blocks itself.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace zeljob {

class SpawnSetup {
 public:
  SpawnSetup();
  ~SpawnSetup();
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // Standard error into `path` (created or truncated, never through a link).
  void ErrorInto(const std::string& path);
  // Standard error onto the open descriptor `fd` of this program.
  void ErrorOnto(int fd);
  // The child leads a process group of its own (its id is the child's pid).
  void OwnProcessGroup();

  // posix_spawn's result: a failed exec (missing file, no permission) is reported through it.
  // `search_path`: a bare name is looked for along PATH (posix_spawnp).
  int Spawn(pid_t& pid, const std::string& path, const std::vector<std::string>& args,
            bool search_path = false);

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

}  // namespace zeljob
