// The zeljob program started by a test as a scheduler would start it: a real process with its
// standard error in a file, its environment chosen, and limits or a user set just before exec.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace zeljob::test {

struct ZeljobProcess {
  pid_t pid = -1;
  std::string stderr_path;
};

// Starts zeljob with `args` and the current environment minus any display and ZELJOB_ setting,
// plus the build's registry, the log socket `dir`/log.sock and `extra_env` ("NAME=value", which
// replaces the same name). `in_child` runs between fork and exec (async-signal-safe calls only:
// setrlimit, setuid, ...). `program` is the build's zeljob unless another copy is named.
ZeljobProcess StartZeljob(const std::vector<std::string>& args, const TempDir& dir,
                          const std::vector<std::string>& extra_env = {},
                          const std::function<void()>& in_child = {},
                          const std::string& program = {});

// StartZeljob with standard error in `stderr_path`, for programs of one test that run at the same
// time and must not write over each other's text.
ZeljobProcess StartZeljobWritingTo(const std::string& stderr_path,
                                   const std::vector<std::string>& args, const TempDir& dir);

// The exit status (128 + signal number for a signal).
int WaitExit(const ZeljobProcess& p);

struct Outcome {
  bool ended = false;  // false: killed after `seconds` or over the memory bound
  int exit_status = -1;
  long peak_rss_kb = 0;  // the highest resident size seen while waiting
};
// Waits at most `seconds`, watching the resident size; a program that takes longer or grows
// beyond `rss_limit_kb` is killed (SIGKILL) and reported as not ended.
Outcome WaitExitWithin(const ZeljobProcess& p, int seconds, long rss_limit_kb);

// The state letter of the main thread of a process ('R', 'S', 'Z', ...); 0 once it has gone.
char MainThreadState(pid_t pid);

// True once standard error holds `text`, false after `seconds`.
bool AwaitStderr(const ZeljobProcess& p, const std::string& text, int seconds);

}  // namespace zeljob::test
