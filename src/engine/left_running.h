// The lines a stopped run left running, kept past the run's end so that a later stop request
// (a signal, the run monitor's "End Running Lines") can still end them: their process groups
// get SIGTERM, and SIGKILL after the run's grace time (kEndLineGraceMs unless the run's control
// set another).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/run_events.h"
#include "engine/run_timings.h"
#include "engine/stop_request.h"
#include "platform/process_table.h"

namespace zeljob {

class LeftRunningLines {
 public:
  struct Line {
    std::int16_t number = 0;
    std::string description;
    ProcessHandle handle = 0;
  };

  void Add(Line line);
  // The run's record, which EndAll brings up to date (none: a record that was not kept).
  void SetRecord(const std::string& record_path);
  // SIGTERM to SIGKILL when EndAll ends the lines.
  void SetGrace(int grace_ms);
  // The lines whose programs have not ended yet.
  std::vector<std::int16_t> StillRunning();

  // Ends every line still running and tells `events` of each (LeftLineEnded), and marks them
  // ended in the run's record; returns when they have ended, or SIGKILL was not enough within
  // its grace time either.
  void EndAll(RunEvents& events);

  // Returns when every line has ended by itself, or, once `stop` counts more than
  // `requests_seen` requests, after ending them (EndAll); also, ending nothing, when `abandon`
  // is set at a request (an editor that closes leaves the lines to themselves).
  void AwaitEndsOrRequest(StopRequest& stop, int requests_seen, RunEvents& events,
                          const std::atomic<bool>* abandon = nullptr);

 private:
  std::mutex mutex_;
  std::vector<Line> lines_;
  std::string record_path_;
  int grace_ms_ = kEndLineGraceMs;
};

}  // namespace zeljob
