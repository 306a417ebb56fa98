/*
 * Starts a ready argv as a child process, refusing an empty program name or a full handle table
 * through errno before anything is spawned.
 */
#include "platform/spawn_argv.h"

#include <cerrno>

#include "platform/process_table.h"
#include "platform/spawn_setup.h"

namespace zeljob {

ProcessHandle StartProcessArgv(const std::vector<std::string>& argv,
                               const std::string& error_file) {
  if (argv.empty() || argv[0].empty()) {
    errno = ENOENT;
    return 0;
  }
  // Checked before the spawn, since a child without a handle could not be watched.
  if (!process_table::HandlesLeft()) {
    errno = EAGAIN;
    return 0;
  }
  process_table::ReapEnded();

  SpawnSetup setup;
  if (!error_file.empty()) setup.ErrorInto(error_file);
  pid_t pid = 0;
  const int rc = setup.Spawn(pid, argv[0], argv, true);
  if (rc != 0) {
    errno = rc;
    return 0;
  }
  return process_table::Add(pid);
}

}  // namespace zeljob
