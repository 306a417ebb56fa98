// The real process side of a run: programs started here, one wait for their ends and for their
// status files, the status files read from disk, lines ended with their whole process groups.
// The local executor starts each line's program on this machine; the Slurm executor
// (slurm_executor.h) starts it as an srun step.
#pragma once

#include <memory>
#include <unordered_map>

#include "engine/executor.h"
#include "platform/activity_waiter.h"

namespace zeljob {

class ProcessExecutor : public Executor {
 public:
  bool StillRunning(ProcessHandle handle) override;
  std::optional<int> WaitStatus(ProcessHandle handle) override;
  void WakeOn(int fd) override { Waiter().AlsoWakeOn(fd); }
  bool WatchFile(const std::string& path) override { return Waiter().WatchFile(path); }
  void UnwatchFile(const std::string& path) override { Waiter().UnwatchFile(path); }
  void WatchProcess(ProcessHandle handle) override { Waiter().WatchProcess(handle); }
  void UnwatchAll() override;
  void TakeEnded(std::vector<ProcessHandle>& into) override { Waiter().TakeEnded(into); }
  bool TakeChangedFiles(std::vector<std::string>& into) override {
    return Waiter().TakeChangedFiles(into);
  }
  bool Wait(int timeout_ms) override { return Waiter().Wait(timeout_ms); }
  StatusRead ReadStatus(const std::string& path) override { return ReadStatusFile(path); }
  std::optional<FileStamp> StampStatus(const std::string& path) override { return StampFile(path); }
  std::unique_ptr<LineEnding> EndingOf(ProcessHandle handle) override;
  std::vector<LineEndResult> EndLinesNow(const std::vector<ProcessHandle>& handles,
                                         int grace_ms) override {
    return EndLines(handles, grace_ms);
  }

 private:
  // Made at the first use: an executor that never runs a line holds no descriptors.
  ActivityWaiter& Waiter();
  std::unique_ptr<ActivityWaiter> waiter_;
  // The wait statuses of the programs StillRunning found ended (and released), until asked for.
  std::unordered_map<ProcessHandle, int> ended_;
};

// Every job line leads a process group of its own: a terminal's Ctrl+C reaches only the run, and
// ending a line ends its program's children too.
class LocalExecutor : public ProcessExecutor {
 public:
  ProcessHandle Start(const LineRun& line, const LineEnvironment& environment,
                      StartFailure& failure) override;
};

}  // namespace zeljob
