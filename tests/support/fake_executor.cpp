/*
 * Plays the executor for engine tests without real processes, files or waiting. A test first
 * scripts the runs of each program and actions at set times; Start then turns a scripted run into
 * a process entry with a planned end. Time is a millisecond counter that moves only in Wait and
 * EndLinesNow, which jump to the next planned end or action and apply what is due. Ends and status
 * writes go into queues for the watcher to take and raise a shared wake flag, and starts and ends
 * are logged for the test to query.
 */
#include "support/fake_executor.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

namespace zeljob::test {
namespace {

// Forwards to the executor by handle and keeps no state of its own, so the executor must outlive
// it.
class FakeEnding : public LineEnding {
 public:
  FakeEnding(FakeExecutor& executor, ProcessHandle handle) : executor_(executor), handle_(handle) {}
  void Signal(int signo) override { executor_.Signal(handle_, signo); }
  bool Ended() override { return !executor_.StillRunning(handle_); }
  int Left() const override { return 0; }

 private:
  FakeExecutor& executor_;
  ProcessHandle handle_;
};

}  // namespace

// Replaces the runs of a program but not its count of starts, so new runs given after two starts
// are entered at the third. The last run repeats once the list is used up.
void FakeExecutor::Program(const std::string& program, std::vector<FakeRun> runs) {
  programs_[program] = std::move(runs);
}

// The time is absolute on the fake clock, not counted from now.
void FakeExecutor::At(int ms, std::function<void()> action) {
  actions_.emplace(ms, std::move(action));
}

void FakeExecutor::PutStatus(const std::string& path, const std::string& text) {
  WriteStatus(path, text);
}

int FakeExecutor::Count(const std::string& what, const std::string& program) const {
  int n = 0;
  for (const Happening& h : log_) n += (h.what == what && h.program == program) ? 1 : 0;
  return n;
}

int FakeExecutor::TimeOf(const std::string& what, const std::string& program, int k) const {
  for (const Happening& h : log_) {
    if (h.what == what && h.program == program && k-- == 0) return h.ms;
  }
  return -1;
}

// Places in the log tell the order even of happenings that share the same millisecond, which
// TimeOf cannot.
int FakeExecutor::IndexOf(const std::string& what, const std::string& program, int k) const {
  for (std::size_t i = 0; i < log_.size(); ++i) {
    if (log_[i].what == what && log_[i].program == program && k-- == 0) return static_cast<int>(i);
  }
  return -1;
}

RunClock::TimePoint FakeExecutor::Now() const {
  // The hour's offset keeps the clock at 0 ms apart from a default TimePoint.
  return TimePoint{} + std::chrono::hours(1) + std::chrono::milliseconds(now_ms_);
}

ProcessHandle FakeExecutor::Start(const LineRun& line, const LineEnvironment& environment,
                                  StartFailure& failure) {
  auto it = programs_.find(line.spec.program);
  // Counted before the check, so a failed start uses up its run: with a failing run followed by a
  // good one, the first start gives ENOENT and the second succeeds. An unscripted program fails in
  // the same way.
  const int k = starts_of_[line.spec.program]++;
  if (it == programs_.end() || it->second.empty() ||
      it->second[std::min<std::size_t>(k, it->second.size() - 1)].fails_to_start) {
    failure.error = ENOENT;
    failure.text = std::strerror(ENOENT);
    return 0;
  }
  const FakeRun& run = it->second[std::min<std::size_t>(k, it->second.size() - 1)];
  const ProcessHandle handle = next_handle_++;
  Process& p = processes_[handle];
  p.program = line.spec.program;
  p.number = line.spec.number;
  p.status_file = line.spec.status_file;
  // A copy, so scripting the program anew does not change a process that is already running.
  p.run = run;
  p.end_ms = run.ms >= kNever ? kNever : now_ms_ + run.ms;
  p.key = {line.position, line.attempt};
  log_.push_back(
      {"start", p.program, p.number, now_ms_, line.spec.arguments, environment.Entries()});
  most_at_once_ = std::max(most_at_once_, ++running_);
  return handle;
}

bool FakeExecutor::StillRunning(ProcessHandle handle) {
  auto it = processes_.find(handle);
  return it != processes_.end() && !it->second.ended;
}

// Empty while the process runs, and for an unknown handle.
std::optional<int> FakeExecutor::WaitStatus(ProcessHandle handle) {
  auto it = processes_.find(handle);
  if (it == processes_.end() || !it->second.ended) return std::nullopt;
  return it->second.wait_status;
}

std::string FakeExecutor::RefusedForLimit(const LineRun& line) {
  auto it = processes_.find(line.process);
  return it == processes_.end() ? std::string() : it->second.run.refused_for;
}

bool FakeExecutor::WatchFile(const std::string& path) {
  ++watched_files_[path];
  return true;
}

void FakeExecutor::WatchProcess(ProcessHandle handle) {
  auto it = processes_.find(handle);
  if (it == processes_.end()) return;
  it->second.watched = true;
  if (it->second.ended) ended_.push_back(handle);  // ended before it was watched
}

void FakeExecutor::UnwatchAll() {
  watched_files_.clear();
  // Ends and changes that are already queued stay there until they are taken.
  for (auto& [handle, p] : processes_) p.watched = false;
}

void FakeExecutor::TakeEnded(std::vector<ProcessHandle>& into) {
  into.insert(into.end(), ended_.begin(), ended_.end());
  ended_.clear();
}

bool FakeExecutor::TakeChangedFiles(std::vector<std::string>& into) {
  into.insert(into.end(), changed_.begin(), changed_.end());
  changed_.clear();
  return false;
}

void FakeExecutor::WriteStatus(const std::string& path, const std::string& text) {
  if (path.empty()) return;
  // The version rises with every write, so writing the same text again still counts as a change.
  files_[path] = {text, ++versions_};
  if (watched_files_.count(path) != 0) {
    changed_.push_back(path);
    woken_ = true;
  }
}

void FakeExecutor::EndProcess(ProcessHandle handle, const std::string& how,
                              const std::optional<std::string>& status) {
  Process& p = processes_.at(handle);
  // A process ends once; a later signal or its planned end changes nothing more.
  if (p.ended) return;
  log_.push_back({how, p.program, p.number, now_ms_, {}, {}});
  // As the step script does: the status last, which ends the line.
  p.ended = true;
  // Builds the status as waitpid reports it on Linux: an exit code of 3 becomes 3 << 8 = 768,
  // while an end by signal puts the signal number in the low bits. A run without a scripted exit
  // code leaves the field alone.
  if (p.run.exit_status && how == "end") {
    p.wait_status = (*p.run.exit_status & 0xff) << 8;  // WIFEXITED
  } else if (p.run.exit_status) {
    p.wait_status = how == "kill" ? SIGKILL : SIGTERM;  // WIFSIGNALED
  }
  --running_;
  if (status) WriteStatus(p.status_file, *status);
  if (p.watched) {
    ended_.push_back(handle);
    woken_ = true;
  }
}

void FakeExecutor::Signal(ProcessHandle handle, int signo) {
  auto it = processes_.find(handle);
  if (it == processes_.end() || it->second.ended) return;
  // A kill writes no status file, while a SIGTERM writes the run's term status if it has one.
  // Other signals, and SIGTERM to a run that ignores it, do nothing.
  if (signo == SIGKILL) {
    EndProcess(handle, "kill", std::nullopt);
  } else if (signo == SIGTERM && !it->second.run.ignores_term) {
    EndProcess(handle, "term", it->second.run.term_status);
  }
}

void FakeExecutor::ApplyDue() {
  // Processes due at this time end before the actions due at the same time run, so an action finds
  // their ends done.
  for (auto& [handle, p] : processes_) {
    if (!p.ended && p.end_ms <= now_ms_) EndProcess(handle, "end", p.run.status);
  }
  while (!actions_.empty() && actions_.begin()->first <= now_ms_) {
    // Moved out and erased before the call, so that the action can itself schedule others through
    // At without disturbing the entry being run.
    auto action = std::move(actions_.begin()->second);
    actions_.erase(actions_.begin());
    action();
    woken_ = true;
  }
}

std::optional<int> FakeExecutor::NextEventMs() const {
  std::optional<int> next;
  for (const auto& [handle, p] : processes_) {
    // Runs without a planned end are passed over; otherwise a wait would jump to kNever.
    if (!p.ended && p.end_ms < kNever && (!next || p.end_ms < *next)) next = p.end_ms;
  }
  if (!actions_.empty() && (!next || actions_.begin()->first < *next))
    next = actions_.begin()->first;
  return next;
}

bool FakeExecutor::Wait(int timeout_ms) {
  // What is already due, or was raised since the last wait, is reported first without moving the
  // clock.
  ApplyDue();
  if (woken_) {
    woken_ = false;
    return true;
  }
  const std::optional<int> next = NextEventMs();
  // At 100 ms with a timeout of 50, an event at 130 moves the clock to 130 and gives true, while
  // one at 200 leaves it at 150 and gives false. An event exactly at the limit still counts. A
  // negative timeout waits for the next event however far off, and with none planned returns false
  // with the clock unmoved.
  if (next && (timeout_ms < 0 || *next <= now_ms_ + timeout_ms)) {
    now_ms_ = std::max(now_ms_, *next);
    ApplyDue();
    woken_ = false;
    return true;
  }
  if (timeout_ms > 0) now_ms_ += timeout_ms;
  return false;
}

StatusRead FakeExecutor::ReadStatus(const std::string& path) {
  StatusRead read;
  auto it = files_.find(path);
  if (it == files_.end()) return read;
  read.state = StatusRead::State::Text;
  // Only the first line is returned: "ok\r\nmore" reads as "ok", and text without a line end is
  // returned whole.
  read.text = it->second.text.substr(0, it->second.text.find_first_of("\r\n"));
  return read;
}

std::optional<FileStamp> FakeExecutor::StampStatus(const std::string& path) {
  auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  FileStamp stamp;
  // The version stands in the inode field, so each write gives a stamp that differs from the one
  // before.
  stamp.inode = it->second.version;
  return stamp;
}

std::unique_ptr<LineEnding> FakeExecutor::EndingOf(ProcessHandle handle) {
  return std::make_unique<FakeEnding>(*this, handle);
}

std::vector<LineEndResult> FakeExecutor::EndLinesNow(const std::vector<ProcessHandle>& handles,
                                                     int grace_ms) {
  std::vector<LineEndResult> results(handles.size());
  bool any_left = false;
  // All get SIGTERM before any time passes, so they share one grace period. When all end at once,
  // the clock does not move.
  for (ProcessHandle handle : handles) {
    Signal(handle, SIGTERM);
    any_left = any_left || StillRunning(handle);
  }
  if (!any_left) return results;
  // The grace time passes; what ends by itself meanwhile ends then.
  const int until = now_ms_ + grace_ms;
  while (const std::optional<int> next = NextEventMs()) {
    if (*next > until) break;
    now_ms_ = std::max(now_ms_, *next);
    ApplyDue();
  }
  // The whole grace time passes even if the last process ends sooner. From 1000 ms with a grace of
  // 500, a process that ignores SIGTERM but ends by itself at 1200 is not marked killed, and the
  // clock reads 1500.
  now_ms_ = until;
  for (std::size_t i = 0; i < handles.size(); ++i) {
    if (!StillRunning(handles[i])) continue;
    Signal(handles[i], SIGKILL);
    results[i].killed = true;
  }
  return results;
}

// The step's end becomes known only after the accounting lag: a run that ends by itself at 300 ms
// with a lag of 200 gives null at 499 and its result from 500 on.
const SlurmStepEnd* FakeExecutor::KnownEnd(const Process& p) const {
  if (!p.ended || !p.run.slurm || p.run.accounting_lag_ms >= kNever ||
      now_ms_ < p.end_ms + p.run.accounting_lag_ms)
    return nullptr;
  return &*p.run.slurm;
}

bool FakeExecutor::AwaitsStepEnd(const LineRun& line) {
  auto it = processes_.find(line.process);
  if (it == processes_.end() || !it->second.ended || !it->second.run.slurm) return false;
  const int waited = now_ms_ - it->second.end_ms;
  // The wait has a limit, the limit itself included; after that the answer is false even though
  // the end is still unknown, so a lag of kNever cannot hold a line forever.
  return KnownEnd(it->second) == nullptr &&
         waited <= std::chrono::duration_cast<std::chrono::milliseconds>(kAwaitAtMost).count();
}

std::optional<SlurmStepEnd> FakeExecutor::StepEnd(const LineRun& line) {
  auto it = processes_.find(line.process);
  if (it == processes_.end() || KnownEnd(it->second) == nullptr) return std::nullopt;
  return *KnownEnd(it->second);
}

void FakeExecutor::TakeStepEnds(std::vector<AccountedLine>& into, std::string& missing,
                                bool run_end) {
  for (auto& [handle, p] : processes_) {
    // The accounted mark hands out each step end only once, however often this is called.
    if (p.accounted || !p.ended || !p.run.slurm) continue;
    // The run's end asks for what came late, as the real accounting does.
    if (KnownEnd(p) == nullptr && !(run_end && p.run.accounting_lag_ms < kNever)) continue;
    into.push_back({p.key, *p.run.slurm});
    p.accounted = true;
  }
  // The text is handed over at the run's end and emptied, so a second call at the end gets an
  // empty one.
  if (run_end) missing = std::exchange(accounting_missing_, std::string());
}

}  // namespace zeljob::test
