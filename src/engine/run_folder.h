// The run's own folder below the log file directory, held open by descriptor so that the files
// the run creates go into that very folder. A folder that someone else could have prepared (a
// link, another owner's folder, one that others may write to) is never used.
#pragma once

#include <string>

namespace zeljob {

// Modes the run creates its files with (the umask may take more away).
inline constexpr unsigned kRunFolderMode = 0755;
inline constexpr unsigned kRunFileMode = 0644;

class RunFolder {
 public:
  enum class State {
    kUsable,      // made now, or already there and the run's own
    kNotCreated,  // could not be made (no log file directory, read-only, full, ...)
    kUnsafe,      // there, but not a folder of ours that only we may write to
  };

  RunFolder() = default;
  ~RunFolder();
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  // Makes `path` (one level, mode kRunFolderMode) or takes the existing one when it is a real
  // directory owned by the running user that neither its group nor others may write to.
  State Open(const std::string& path);

  State state() const { return state_; }
  // Why the folder cannot be used; empty while it is usable.
  const std::string& reason() const { return reason_; }
  // The folder's descriptor, -1 unless usable.
  int fd() const { return fd_; }

  // Creates the file `name` now (new, empty, mode kRunFileMode) to hold its name for the run;
  // WriteNewFile of that name later writes into it. False with errno set (EEXIST: taken).
  bool Claim(const std::string& name);
  // Creates `name` (or fills the claimed file of that name) with `bytes`; on a failure nothing
  // of it stays. False with the reason, as WriteNewFileAt gives it.
  bool WriteNewFile(const std::string& name, const std::string& bytes, std::string& reason);

 private:
  int fd_ = -1;
  std::string claimed_name_;
  int claimed_fd_ = -1;
  State state_ = State::kNotCreated;
  std::string reason_;
};

}  // namespace zeljob
