// One run in one place: its lines (job lines and retry copies, each with its own state), the
// bookkeeping that keeps every scheduler pass linear, what went wrong for the whole job, where
// events go, and what the run goes by (executor, clock, grace times).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/executor.h"
#include "engine/run_events.h"
#include "engine/run_lines.h"
#include "engine/run_pools.h"
#include "engine/run_timings.h"
#include "engine/stop_request.h"
#include "platform/registry.h"

namespace zeljob {

struct JobRun {
  RunLines lines;
  // What the lines' programs are told of their run (see LineEnvironment).
  std::string run_id, run_folder;

  // Lines done so far (MarkDone counts them).
  std::size_t done_lines = 0;
  // The line numbers whose hold on their followers may have changed since the scheduler last
  // looked: lines that became done, numbers that got a retry copy, the copies' own numbers.
  std::vector<std::int16_t> changed_numbers;

  std::int32_t running = 0;  // lines in state Running
  // The job's cap on lines that run at once (retry copies included); 0 for none.
  std::int32_t max_parallel = 0;
  // The installation's MaxSubmitted for a run whose lines are srun jobs of their own; 0 for none.
  std::int32_t max_submitted = 0;
  // A status file could not be read for want of descriptors: the next pause is short, so that
  // the run polls instead of waiting for a wake-up.
  bool look_again_soon = false;
  bool progress = false;        // a line became done or a copy was added since this was cleared
  bool file_unwatched = false;  // a running line's status file could not be watched
  // Failures of the job as a whole (it could not be prepared, it was stopped from outside):
  // each is reported as a failed block and makes the result fatal.
  std::vector<std::string> fatal_notes;

  RunEvents* events = nullptr;          // not owned; may be null
  StopRequest* stop_request = nullptr;  // not owned; may be null
  // Starts the lines and tells of their ends; not owned. Null: a local executor of the run's own.
  Executor* executor = nullptr;
  const RunClock* clock = nullptr;  // not owned; null: the machine's steady clock
  RunTimings timings;
  // The registry file as read at the run's start: the tools folder for the job lines and the
  // reports, the executor setting.
  RegistrySnapshot registry;
  // The slots of the pools its lines use, made when the first such line is to start.
  std::unique_ptr<RunPools> pools;
  std::string pool_folder;  // empty: PoolFolder()

  RunEvents& Events();
  Executor& Exec();
  RunClock::TimePoint Now() const;
  bool StopRequested() const { return stop_request != nullptr && stop_request->Requested(); }
  // Sets the line's end state and keeps the bookkeeping right; every way a line becomes done
  // ends here.
  void MarkDone(LineRun& line, LineState state);
  // True while the line's status file is the one that was there when the line started.
  bool StatusUnchangedSinceStart(const LineRun& line);
  RunPools& Pools();

  std::unique_ptr<Executor> own_executor;  // when none was given
};

}  // namespace zeljob
