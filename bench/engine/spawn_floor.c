/* The floor for a whole run: a minimal program that spawns the same processes as a job graph.
 * spawn_floor chain N PROGRAM: N processes one after another; spawn_floor fanout N PROGRAM: N at
 * once, then waits for all; spawn_floor diamond N PROGRAM: N-1 at once, then, when all have
 * ended, one more. No reports, no log entry: what is left of a run's cost is ours. */
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>

extern char** environ;

static pid_t start(const char* program) {
  pid_t pid;
  char* argv[] = {(char*)program, NULL};
  if (posix_spawn(&pid, program, NULL, NULL, argv, environ) != 0) {
    perror("posix_spawn");
    exit(1);
  }
  return pid;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: spawn_floor chain|fanout|diamond N PROGRAM\n");
    return 2;
  }
  const int n = atoi(argv[2]);
  const int chain = strcmp(argv[1], "chain") == 0;
  const int diamond = strcmp(argv[1], "diamond") == 0;
  for (int i = 0; i < n - diamond; ++i) {
    pid_t pid = start(argv[3]);
    if (chain) waitpid(pid, NULL, 0);
  }
  while (wait(NULL) > 0) {
  }
  if (diamond && n > 0) waitpid(start(argv[3]), NULL, 0);
  return 0;
}
