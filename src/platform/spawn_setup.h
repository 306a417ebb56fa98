// The start of every child of the program: standard input from /dev/null, default signal
// handling and nothing blocked, whatever the program ignores or blocks itself, and only the
// descriptors the program was handed by its own parent, however many it holds itself.
#pragma once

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
  // Standard output goes where standard error goes (a program whose answer is on standard
  // output, read together with its messages).
  void OutputToo();
  // Standard input from the open descriptor `fd` of this program (a pipe that holds the input)
  // instead of /dev/null.
  void InputFrom(int fd);
  // Standard output onto the open descriptor `fd` of this program instead of its own.
  void OutputOnto(int fd);
  // The child's environment, "NAME=value" each, instead of the program's own.
  void Environment(std::vector<std::string> environment);
  // The child leads a process group of its own (its id is the child's pid).
  void OwnProcessGroup();
  // The child becomes a child subreaper: orphans below it become its children, not init's.
  void AdoptOrphans();
  // The child moves itself into a cgroup first, through this open cgroup.procs; JoinedCgroup
  // tells whether it could.
  void JoinCgroup(int procs_fd);
  bool JoinedCgroup() const { return joined_cgroup_; }
  // "NAME=value" entries the child's environment has besides (or instead of) this program's.
  void AddEnvironment(const std::vector<std::string>& entries);

  // 0, or the error number of what failed: a failed exec (missing file, no permission), the
  // standard error file, the process group. `path` is run as it stands (no PATH search).
  int Spawn(pid_t& pid, const std::string& path, const std::vector<std::string>& args);
  // Spawn with the kernel's close_range (Linux 5.9) given rather than tried: false takes the
  // way of kernels without it, so that tests can start children that way too.
  int Spawn(pid_t& pid, const std::string& path, const std::vector<std::string>& args,
            bool close_range);

 private:
  std::string error_path_;
  bool has_error_path_ = false;
  int error_fd_ = -1;
  int input_fd_ = -1;
  int output_fd_ = -1;
  bool output_too_ = false;
  std::vector<std::string> environment_;
  bool has_environment_ = false;
  bool own_group_ = false;
  bool adopts_ = false;
  int cgroup_fd_ = -1;
  bool joined_cgroup_ = false;
  std::vector<std::string> added_environment_;  // put into the environment the child gets
};

}  // namespace zeljob
