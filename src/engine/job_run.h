// The state of one run besides its job line records: the bookkeeping that keeps every
// scheduler pass linear (retry copies per original line), the pass's progress, what went
// wrong for the whole job, and where events go.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/executor.h"
#include "engine/run_events.h"
#include "engine/status_file.h"
#include "engine/stop_request.h"
#include "model/cls_job_lines.h"
#include "platform/line_processes.h"
#include "platform/registry.h"

namespace zeljob {

class ActivityWaiter;

struct JobRun {
  clsJobLines lines;

  // Per original job line number: its retry copies in creation order and how many of them
  // are not yet done. Followers of a repeated line ask this instead of walking the collection.
  struct Copies {
    std::vector<clsJobLines::LinePtr> made;
    std::int32_t not_done = 0;
  };
  std::unordered_map<std::int16_t, Copies> copies;
  // Which records are retry copies (OriginalJobLineNr alone cannot tell for copies of line 0).
  std::unordered_map<const clsJobLine*, std::int16_t> original_of;

  // The status file as it was when each running line was started.
  std::unordered_map<const clsJobLine*, std::optional<FileStamp>> start_stamps;

  // Each record's position in the collection, for the lines the scheduler has taken in.
  std::unordered_map<const clsJobLine*, std::size_t> position_of;
  // Lines done so far (MarkDone counts them).
  std::size_t done_lines = 0;
  // The line numbers whose hold on their followers may have changed since the scheduler last
  // looked: lines that became done, numbers that got a retry copy, the copies' own numbers.
  std::vector<std::int16_t> changed_numbers;

  // For a line found finished: the status text that decides its outcome. The lines whose
  // process was seen to end while their status file could not be read yet.
  std::unordered_map<const clsJobLine*, std::string> finished_status;
  std::unordered_set<const clsJobLine*> process_ended;
  // Why a line failed without an outcome of its own (it could not start, it was stopped): the
  // text its report block gives.
  std::unordered_map<const clsJobLine*, std::string> failure_notes;

  // Lines taken over from the run that this one resumes (done and OK without starting): the
  // files their report blocks include, and where they come from.
  struct EarlierRun {
    std::string log_file, summary_file, note;
  };
  std::unordered_map<const clsJobLine*, EarlierRun> earlier;

  std::int32_t running = 0;  // lines with IsRunning set
  // The job's cap on lines that run at once (retry copies included); 0 for none. The lines
  // told that they wait for a place, so that each is told once.
  std::int32_t max_parallel = 0;
  std::unordered_set<const clsJobLine*> told_waiting;

  // The time limits of running lines: what is due next, and when.
  using Clock = std::chrono::steady_clock;
  struct Limit {
    enum class Step { kRunning, kTermSent, kKillSent } step = Step::kRunning;
    Clock::time_point next;                 // when to look again
    Clock::time_point deadline;             // when the signal sent has had its grace time
    std::shared_ptr<LineProcesses> ending;  // once the limit has passed
  };
  std::unordered_map<const clsJobLine*, Limit> limits;
  // A status file could not be read for want of descriptors: the next pause is short, so that
  // the run polls instead of waiting for a wake-up.
  bool look_again_soon = false;
  bool progress = false;        // a line became done or a copy was added since this was cleared
  bool file_unwatched = false;  // a running line's status file could not be watched
  // Failures of the job as a whole (it could not be prepared, it was stopped from outside):
  // each is reported as a failed block and makes the result fatal.
  std::vector<std::string> fatal_notes;

  RunEvents* events = nullptr;          // not owned; may be null
  ActivityWaiter* waiter = nullptr;     // set while the scheduler runs
  StopRequest* stop_request = nullptr;  // not owned; may be null
  Executor executor;                    // starts the job lines (here, or through srun)
  // The registry file as read at the run's start: the tools folder for the job lines and the
  // reports, the executor setting.
  RegistrySnapshot registry;

  RunEvents& Events();
  bool StopRequested() const { return stop_request != nullptr && stop_request->Requested(); }
  // Sets AlreadyRun and keeps the bookkeeping right; every way a line becomes done ends here.
  void MarkDone(clsJobLine& line);
  std::int32_t CopiesNotDone(std::int16_t original) const;
  std::int32_t CopiesMade(std::int16_t original) const;
  // True while the line's status file is the one that was there when the line started.
  bool StatusUnchangedSinceStart(const clsJobLine& line) const;
  bool IsRetryCopy(const clsJobLine& line) const { return original_of.count(&line) != 0; }
  // The failure note of the line; empty when it has none.
  const std::string& FailureNote(const clsJobLine& line) const;
  // What the line was taken over from, or nullptr for a line of this run.
  const EarlierRun* Earlier(const clsJobLine& line) const;
};

}  // namespace zeljob
