// One job line or retry copy of a run: what the job says for it (its spec, read once when the run
// is prepared) and where it stands (its state, process, stamps, time limit, failure note, and
// where an earlier run's files come from).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/line_state.h"
#include "engine/slurm_step_end.h"
#include "engine/status_file.h"
#include "model/attempt_rule.h"
#include "platform/process_table.h"
#include "util/report_time.h"

namespace zeljob {

// One of a line's five lists: its text as the job has it (blanks trimmed) and the numbers read
// from it.
struct LineList {
  std::string text;
  std::vector<std::int16_t> numbers;
};

// What the job says for one line, and what the preparation made of it.
struct LineRunSpec {
  std::int16_t number = 0;
  std::string description;
  std::string type;
  // As stored in the job; never written to the record or the log (it may hold passwords).
  std::string options;
  LineList wait_for, skip_on_error, skip_on_success, repeat_on_error, repeat_on_success;
  bool stop_on_error = false;
  std::string program;       // what is started; empty for a line without a program
  std::string user_program;  // a User Batchfile line's own program
  // The program's arguments as it receives them (options, then a tool's file arguments).
  std::vector<std::string> arguments;
  std::string log_file, status_file, summary_file;
  std::int32_t time_limit = 0;  // whole seconds; 0 for none
  std::string pool;             // whose slot it takes while it runs; empty for none
  AttemptRule attempts;         // tried once unless it has retries
  // srun options of its own, after the installation's SrunArguments (Slurm executors only).
  std::vector<std::string> slurm_arguments;
};

// One ended attempt of a line that has retries (the run record lists them all).
struct LineAttempt {
  std::int32_t number = 1;  // 1 for the first
  ReportStamp start, stop;
  LineState state = LineState::Failed;  // Ok, Failed, FailedToStart or Ended
  // How its program ended, when that is known: exit status, or the signal that ended it.
  std::optional<int> exit_status, signal;
  std::string reason;
  std::string log_file;
  std::optional<SlurmStepEnd> slurm;  // what Slurm's accounting told of its step
};

// Ends a line's program with everything it started: SIGTERM, SIGKILL (see LineProcesses).
class LineEnding {
 public:
  virtual ~LineEnding() = default;
  virtual void Signal(int signo) = 0;
  // True once nothing of the line is left.
  virtual bool Ended() = 0;
  // How many of its processes were left when Ended last said false.
  virtual int Left() const = 0;
};

// A running line's time limit: what is due next, and when.
struct LineLimit {
  using TimePoint = std::chrono::steady_clock::time_point;
  enum class Step { kNone, kRunning, kTermSent, kKillSent } step = Step::kNone;
  TimePoint next;                      // when to look again
  TimePoint deadline;                  // when the signal sent has had its grace time
  std::shared_ptr<LineEnding> ending;  // once the limit has passed
  bool Armed() const { return step != Step::kNone; }
};

// A line taken over from the run that this one resumes: the files its report block includes,
// and where they come from.
struct EarlierRun {
  std::string log_file, summary_file, note;
};

struct LineRun {
  LineRunSpec spec;
  LineState state = LineState::Waiting;
  // Its number in the collection's creation order.
  std::size_t position = 0;
  // A retry copy of that line (the number of its original).
  std::optional<std::int16_t> copy_of;
  // It has retry copies: its followers wait for them, and its own failure no longer counts.
  bool repeated = false;
  // Positions of its retry copies in creation order, and how many are not done yet.
  std::vector<std::size_t> copies;
  std::int32_t copies_not_done = 0;

  ProcessHandle process = 0;
  ReportStamp start, stop;
  // The status file as it was when the line started.
  std::optional<FileStamp> start_stamp;
  // A line found finished: the status text that decides its outcome.
  std::optional<std::string> finished_status;
  // Its process was seen to end while its status file could not be read yet.
  bool process_ended = false;
  // Its program has ended without a status text of its own: since when, and until when, one
  // is waited for.
  std::optional<std::chrono::steady_clock::time_point> status_wait_from;
  std::chrono::steady_clock::time_point status_due;
  // How its program ended (a wait status), when that was known as the line ended.
  std::optional<int> wait_status;
  // What Slurm's accounting told of the step of its last attempt that ended.
  std::optional<SlurmStepEnd> slurm;
  // Why it failed without an outcome of its own (could not start, was stopped, its limit).
  std::string failure_note;
  std::optional<EarlierRun> earlier;
  LineLimit limit;
  int pool_slot = -1;  // the slot of its pool it holds, while it runs

  // Which attempt runs or ran last (1 for the first), the attempts that ended (kept only for a
  // line with retries), and when the next one is due while it waits for it.
  std::int32_t attempt = 1;
  std::vector<LineAttempt> attempts;
  std::chrono::steady_clock::time_point next_attempt;
  // The files of its first attempt, which the later attempts' names are made from.
  std::string first_log_file, first_status_file, first_summary_file;

  bool Running() const { return state == LineState::Running; }
  bool Pending() const {
    return state == LineState::Waiting || state == LineState::WaitingForPlace ||
           state == LineState::WaitingForAttempt;
  }
  bool Done() const { return !Running() && !Pending(); }
  bool HasRetries() const { return spec.attempts.retries > 0; }
  bool Skipped() const { return state == LineState::Skipped; }
  // Failed by itself, could not start, or was ended from outside.
  bool Failed() const {
    return state == LineState::Failed || state == LineState::FailedToStart ||
           state == LineState::Ended;
  }
  // The number of its original for a retry copy, else 0 (what the views show).
  std::int16_t OriginalNumber() const { return copy_of.value_or(0); }
};

}  // namespace zeljob
