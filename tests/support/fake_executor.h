// A stand-in for the process side of a run, for the scheduler's rule tests: programs that "end"
// at given times of a virtual clock with given status texts, that may ignore SIGTERM or fail to
// start. Every wait moves the clock on at once to the next thing that happens, so that a grace
// time of 10 s costs nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/executor.h"
#include "engine/run_timings.h"

namespace zeljob::test {

// One run of a fake program.
struct FakeRun {
  int ms = 0;  // it ends this long after its start
  // Written as the first line of the line's status file when it ends; nothing: none written.
  std::optional<std::string> status;
  bool ignores_term = false;  // only SIGKILL ends it
  // Written when SIGTERM ends it (a tool that writes its status on the way out).
  std::optional<std::string> term_status;
  bool fails_to_start = false;
  // Its wait status is known: this exit status when it ends by itself, else the signal that
  // ended it. Nothing: its wait status is not known (as for a process reaped elsewhere).
  std::optional<int> exit_status;
  // The cluster did not take its job for this per-user limit: it ends at `ms` without having
  // run (RefusedForLimit names the limit).
  std::string refused_for;
  // What Slurm's accounting tells of its step, known this long after it ended (kNever: never;
  // a failed line waits for it at most kAwaitAtMost, as on a cluster).
  std::optional<SlurmStepEnd> slurm;
  int accounting_lag_ms = 0;
};
inline FakeRun Refused(const std::string& limit, int ms = 10) {
  FakeRun run;
  run.ms = ms;
  run.refused_for = limit;
  return run;
}
inline FakeRun Ends(int ms, std::optional<std::string> status = std::nullopt) {
  FakeRun run;
  run.ms = ms;
  run.status = std::move(status);
  return run;
}
inline constexpr int kNever = 1 << 30;  // a run that never ends by itself

class FakeExecutor : public Executor, public RunClock {
 public:
  // The k-th start of a line whose program is `program` plays runs[k] (the last one repeats).
  void Program(const std::string& program, std::vector<FakeRun> runs);
  // Calls `action` when the clock reaches `ms` (counted from the clock's start).
  void At(int ms, std::function<void()> action);
  // A status file that is there before the run (left from an earlier one), or one that shows
  // up at a time of the case's own (with At).
  void PutStatus(const std::string& path, const std::string& text);
  // What StatusFileGraceMs says for every line.
  void SetStatusFileGraceMs(int ms) { status_file_grace_ms_ = ms; }

  // What the programs did: each start and each end, with the clock's time.
  struct Happening {
    std::string what;  // "start", "end" (by itself), "term", "kill"
    std::string program;
    std::int16_t number = 0;
    int ms = 0;
    std::vector<std::string> arguments;    // of a start
    std::vector<std::string> environment;  // of a start: the LineEnvironment's entries
  };
  const std::vector<Happening>& Log() const { return log_; }
  int Count(const std::string& what, const std::string& program) const;
  // The time of the k-th (from 0) `what` of `program`; -1 when there is none.
  int TimeOf(const std::string& what, const std::string& program, int k = 0) const;
  // Where the k-th `what` of `program` stands in Log(); -1 when there is none.
  int IndexOf(const std::string& what, const std::string& program, int k = 0) const;
  int NowMs() const { return now_ms_; }
  // The most programs that ran at one time.
  int MostAtOnce() const { return most_at_once_; }
  // The run is told once, at its end, that it has no accounting, for `why`.
  void AccountingMissing(std::string why) { accounting_missing_ = std::move(why); }

  // RunClock
  TimePoint Now() const override;

  // Executor
  ProcessHandle Start(const LineRun& line, const LineEnvironment& environment,
                      StartFailure& failure) override;
  bool StillRunning(ProcessHandle handle) override;
  int StatusFileGraceMs(const LineRun&) override { return status_file_grace_ms_; }
  std::optional<int> WaitStatus(ProcessHandle handle) override;
  std::string RefusedForLimit(const LineRun& line) override;
  void WakeOn(int) override {}
  bool WatchFile(const std::string& path) override;
  void UnwatchFile(const std::string& path) override { watched_files_.erase(path); }
  void WatchProcess(ProcessHandle handle) override;
  void UnwatchAll() override;
  void TakeEnded(std::vector<ProcessHandle>& into) override;
  bool TakeChangedFiles(std::vector<std::string>& into) override;
  bool Wait(int timeout_ms) override;
  StatusRead ReadStatus(const std::string& path) override;
  std::optional<FileStamp> StampStatus(const std::string& path) override;
  std::unique_ptr<LineEnding> EndingOf(ProcessHandle handle) override;
  std::vector<LineEndResult> EndLinesNow(const std::vector<ProcessHandle>& handles,
                                         int grace_ms) override;
  bool AwaitsStepEnd(const LineRun& line) override;
  std::optional<SlurmStepEnd> StepEnd(const LineRun& line) override;
  void TakeStepEnds(std::vector<AccountedLine>& into, std::string& missing, bool run_end) override;

  // Sends `signo` to the program of `handle` (what a LineEnding does).
  void Signal(ProcessHandle handle, int signo);

 private:
  struct Process {
    std::string program;
    std::int16_t number = 0;
    std::string status_file;
    FakeRun run;
    int end_ms = 0;
    bool ended = false;
    bool watched = false;
    std::optional<int> wait_status;
    AccountingKey key;
    bool accounted = false;  // its step end was told
  };
  // The step end of the process, once the accounting knows it.
  const SlurmStepEnd* KnownEnd(const Process& p) const;
  void EndProcess(ProcessHandle handle, const std::string& how,
                  const std::optional<std::string>& status);
  void WriteStatus(const std::string& path, const std::string& text);
  // Ends what is due at the clock's time and runs the actions due.
  void ApplyDue();
  std::optional<int> NextEventMs() const;

  std::map<std::string, std::vector<FakeRun>> programs_;
  std::map<std::string, int> starts_of_;
  std::multimap<int, std::function<void()>> actions_;
  struct File {
    std::string text;
    unsigned long long version = 0;
  };
  std::map<std::string, File> files_;
  unsigned long long versions_ = 0;
  std::map<ProcessHandle, Process> processes_;
  ProcessHandle next_handle_ = 1000000000;  // far from the handles of real processes
  std::map<std::string, int> watched_files_;
  std::vector<ProcessHandle> ended_;
  std::vector<std::string> changed_;
  bool woken_ = false;
  int now_ms_ = 0;
  int status_file_grace_ms_ = 0;
  int running_ = 0;
  int most_at_once_ = 0;
  std::vector<Happening> log_;
  std::string accounting_missing_;
};

}  // namespace zeljob::test
