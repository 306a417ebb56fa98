/*
 * Ends job lines that run past their limit, with one entry per line in run.limits, keyed by the
 * line's address. ArmTimeLimit makes the entry, repeated CheckTimeLimit calls move it through its
 * steps and DisarmTimeLimit removes it; MsUntilNextLimit tells how long a wait may last before the
 * next check.
 */
#include "engine/time_limit.h"

#include <csignal>

#include "platform/shell_exec_task.h"

namespace zeljob {
namespace {

using Clock = JobRun::Clock;

constexpr auto kGrace = std::chrono::milliseconds(kEndLineGraceMs);

}  // namespace

std::string TimeLimitReason(std::int32_t seconds) {
  return "time limit of " + std::to_string(seconds) + " s reached";
}

void ArmTimeLimit(const clsJobLine& line, JobRun& run) {
  if (line.TimeLimit() <= 0) return;
  JobRun::Limit limit;
  limit.next = Clock::now() + std::chrono::seconds(line.TimeLimit());
  run.limits[&line] = limit;
}

void DisarmTimeLimit(const clsJobLine& line, JobRun& run) {
  run.limits.erase(&line);
}

// With a limit of 60 s, SIGTERM goes out at the first check from 60 s on, SIGKILL 10 s after that,
// and another 10 s later the line counts as ended even if the process remains. Each deadline is
// set from the time of the check, so a late check does not shorten the grace.
LimitState CheckTimeLimit(clsJobLine& line, JobRun& run) {
  auto it = run.limits.find(&line);
  if (it == run.limits.end()) return LimitState::kWithin;
  JobRun::Limit& limit = it->second;
  const Clock::time_point now = Clock::now();
  if (limit.step == JobRun::Limit::Step::kRunning) {
    if (now < limit.next) return LimitState::kWithin;
    const std::string reason = TimeLimitReason(line.TimeLimit());
    run.failure_notes[&line] = reason;
    SignalProcessGroup(line.ProcessId(), SIGTERM);
    limit.step = JobRun::Limit::Step::kTermSent;
    limit.next = now + kGrace;
    run.Events().LineTimeLimitReached(line, reason);
  }
  ProcessHandle handle = line.ProcessId();  // a copy: the stored value stays as it was
  if (!ProcessStillRunning(handle)) return LimitState::kEnded;
  if (now < limit.next) return LimitState::kEnding;
  if (limit.step == JobRun::Limit::Step::kTermSent) {
    SignalProcessGroup(line.ProcessId(), SIGKILL);
    limit.step = JobRun::Limit::Step::kKillSent;
    limit.next = now + kGrace;
    return LimitState::kEnding;
  }
  // SIGKILL cannot be refused; a process stuck in the kernel is not waited for beyond this.
  return LimitState::kEnded;
}

int MsUntilNextLimit(const JobRun& run, int longest) {
  const Clock::time_point now = Clock::now();
  auto ms = static_cast<long long>(longest);
  for (const auto& [line, limit] : run.limits) {
    // Rounded up: 0.4 ms left gives 1, so a wait of this length does not end just before the
    // deadline. An overdue one gives 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(limit.next - now).count();
    ms = std::min(ms, std::max(0LL, static_cast<long long>(left)));
  }
  return static_cast<int>(ms);
}

}  // namespace zeljob
