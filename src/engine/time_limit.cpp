#include "engine/time_limit.h"

#include <algorithm>
#include <csignal>

#include "platform/line_processes.h"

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

LimitState CheckTimeLimit(clsJobLine& line, JobRun& run) {
  auto it = run.limits.find(&line);
  if (it == run.limits.end()) return LimitState::kWithin;
  JobRun::Limit& limit = it->second;
  const Clock::time_point now = Clock::now();
  if (limit.step == JobRun::Limit::Step::kRunning) {
    if (now < limit.next) return LimitState::kWithin;
    const std::string reason = TimeLimitReason(line.TimeLimit());
    run.failure_notes[&line] = reason;
    limit.ending = std::make_shared<LineProcesses>(line.ProcessId());
    limit.ending->Signal(SIGTERM);
    limit.step = JobRun::Limit::Step::kTermSent;
    limit.deadline = now + kGrace;
    run.Events().LineTimeLimitReached(line, reason);
  }
  // The program may end at SIGTERM while a child of it does not: the line has ended when all
  // of it has.
  if (limit.ending->Ended()) return LimitState::kEnded;
  if (now >= limit.deadline && limit.step == JobRun::Limit::Step::kTermSent) {
    limit.ending->Signal(SIGKILL);
    limit.step = JobRun::Limit::Step::kKillSent;
    limit.deadline = now + kGrace;
  } else if (now >= limit.deadline) {
    // SIGKILL cannot be refused; a process stuck in the kernel is not waited for beyond this.
    const int left = limit.ending->Left();
    run.failure_notes[&line] += "; " + LeftAfterKillText(left);
    run.Events().LineProcessesLeft(line.JobLineNr(), line.JobDescription(), left);
    return LimitState::kEnded;
  }
  limit.next = std::min(limit.deadline, now + std::chrono::milliseconds(kEndingLookMs));
  return LimitState::kEnding;
}

int MsUntilNextLimit(const JobRun& run, int longest) {
  const Clock::time_point now = Clock::now();
  auto ms = static_cast<long long>(longest);
  for (const auto& [line, limit] : run.limits) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(limit.next - now).count();
    ms = std::min(ms, std::max(0LL, static_cast<long long>(left)));
  }
  return static_cast<int>(ms);
}

}  // namespace zeljob
