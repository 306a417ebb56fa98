// One run of a job file at a time, where the job asks for it: an open file description lock
// (F_OFD_SETLK) on ".<job file name>.lock" beside the job file (its path after links), so that
// every run of that file on this machine, by any user, meets the same lock, and the kernel frees
// it when the holding run ends in any way. The lock file names the holder (pid, start, run id),
// which the lock itself cannot tell.
#pragma once

#include <string>

namespace zeljob {

class StopRequest;

// ".<name>.lock" beside the job file `job_file` after its links; empty with a reason when the
// file cannot be found.
std::string JobRunLockPath(const std::string& job_file, std::string& reason);

class JobRunLock {
 public:
  enum class Outcome {
    kTaken,    // this run holds the lock
    kHeld,     // another run holds it; the text names that run
    kRefused,  // the lock file cannot be used; the text says why
    kStopped,  // a stop request ended the wait
  };

  JobRunLock() = default;
  ~JobRunLock();
  JobRunLock(const JobRunLock&) = delete;
  JobRunLock& operator=(const JobRunLock&) = delete;

  // Tries once. The lock file is created when missing (never through a link) and used only when
  // it is a regular file of the user the program runs as, or root, that no one else may write:
  // another user's file could be held for ever to keep the job from running. A root's file that
  // this user may not write is held with a read lock, which still keeps root's runs off.
  // `text`: on kHeld the holder ("the run TarkJob~12 (pid 345, started 2027-01-03 02:00:00)"),
  // on kRefused the reason.
  Outcome TryTake(const std::string& job_file, std::string& text);
  // Tries until the lock is free, waking at once for a stop request (may be null); `waiting`
  // is told the holder once, before the first wait.
  template <typename Waiting>
  Outcome Wait(const std::string& job_file, StopRequest* stop, std::string& text,
               Waiting&& waiting) {
    Outcome outcome = TryTake(job_file, text);
    if (outcome == Outcome::kHeld) waiting(text);
    while (outcome == Outcome::kHeld) {
      if (!Pause(stop)) return Outcome::kStopped;
      outcome = Take(job_file, text, false);
    }
    return outcome;
  }
  // Names the run that holds the lock now that its id is known.
  void Publish(const std::string& run_id);

 private:
  Outcome Take(const std::string& job_file, std::string& text, bool name_holder);
  // A short wait; false when a stop was requested.
  static bool Pause(StopRequest* stop);
  void WriteHolder();

  int fd_ = -1;
  bool writable_ = false;
  std::string start_, run_id_;
};

// The run of `job_file` that holds its lock, as TryTake names it; empty when none does (or no
// lock file is there). Takes nothing: for the editor's question before Execute.
std::string JobRunGoing(const std::string& job_file);

}  // namespace zeljob
