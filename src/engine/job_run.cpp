/*
 * Supplies what a run works with, using a silent event sink, a local executor or the steady clock
 * where none was given, and does the accounting when a line becomes done. The executor and the
 * pools are made on first use and then kept, so later calls get the same object.
 */
#include "engine/job_run.h"

#include "engine/process_executor.h"

namespace zeljob {

const RunClock& MachineClock() {
  static const SteadyRunClock clock;
  return clock;
}

RunEvents& JobRun::Events() {
  static RunEvents silent;
  return events != nullptr ? *events : silent;
}

Executor& JobRun::Exec() {
  if (executor == nullptr) {
    own_executor = std::make_unique<LocalExecutor>();
    executor = own_executor.get();
  }
  return *executor;
}

RunClock::TimePoint JobRun::Now() const {
  return (clock != nullptr ? *clock : MachineClock()).Now();
}

void JobRun::MarkDone(LineRun& line, LineState state) {
  const bool was_done = line.Done();
  line.state = state;
  // A line that was already done only takes the new state; counting it again would make done_lines
  // too high and release its slot twice.
  if (was_done) return;
  if (pools != nullptr) pools->Release(line);
  progress = true;
  ++done_lines;
  changed_numbers.push_back(line.spec.number);
  if (line.copy_of) {
    LineRun* original = lines.Find(*line.copy_of);
    if (original != nullptr && original->copies_not_done > 0) --original->copies_not_done;
    changed_numbers.push_back(*line.copy_of);
  }
}

RunPools& JobRun::Pools() {
  if (pools == nullptr)
    pools = std::make_unique<RunPools>(registry, pool_folder.empty() ? PoolFolder() : pool_folder);
  return *pools;
}

bool JobRun::StatusUnchangedSinceStart(const LineRun& line) {
  return line.start_stamp == Exec().StampStatus(line.spec.status_file);
}

}  // namespace zeljob
