#include "engine/time_limit.h"

#include <algorithm>
#include <csignal>

namespace zeljob {

std::string TimeLimitReason(std::int32_t seconds) {
  return "time limit of " + std::to_string(seconds) + " s reached";
}

void ArmTimeLimit(LineRun& line, const JobRun& run) {
  line.limit = {};
  if (line.spec.time_limit <= 0) return;
  line.limit.step = LineLimit::Step::kRunning;
  line.limit.next = run.Now() + std::chrono::seconds(line.spec.time_limit);
}

void DisarmTimeLimit(LineRun& line) {
  line.limit = {};
}

LimitState CheckTimeLimit(LineRun& line, JobRun& run) {
  LineLimit& limit = line.limit;
  if (!limit.Armed()) return LimitState::kWithin;
  const auto grace = std::chrono::milliseconds(run.timings.limit_grace_ms);
  const RunClock::TimePoint now = run.Now();
  if (limit.step == LineLimit::Step::kRunning) {
    if (now < limit.next) return LimitState::kWithin;
    const std::string reason = TimeLimitReason(line.spec.time_limit);
    line.failure_note = reason;
    limit.ending = run.Exec().EndingOf(line.process);
    limit.ending->Signal(SIGTERM);
    limit.step = LineLimit::Step::kTermSent;
    limit.deadline = now + grace;
    run.Events().LineTimeLimitReached(line, reason);
  }
  // The program may end at SIGTERM while a child of it does not: the line has ended when all
  // of it has.
  if (limit.ending->Ended()) return LimitState::kEnded;
  if (now >= limit.deadline && limit.step == LineLimit::Step::kTermSent) {
    limit.ending->Signal(SIGKILL);
    limit.step = LineLimit::Step::kKillSent;
    limit.deadline = now + grace;
  } else if (now >= limit.deadline) {
    // SIGKILL cannot be refused; a process stuck in the kernel is not waited for beyond this.
    const int left = limit.ending->Left();
    line.failure_note += "; " + LeftAfterKillText(left);
    run.Events().LineProcessesLeft(line.spec.number, line.spec.description, left);
    return LimitState::kEnded;
  }
  limit.next =
      std::min(limit.deadline, now + std::chrono::milliseconds(run.timings.ending_look_ms));
  return LimitState::kEnding;
}

}  // namespace zeljob
