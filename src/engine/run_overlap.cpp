#include "engine/run_overlap.h"

#include "engine/run_events.h"
#include "engine/run_status.h"
#include "engine/stop_request.h"
#include "platform/event_log.h"
#include "platform/one_line_text.h"

namespace zeljob {
namespace {

std::int16_t NotStarted(std::int16_t status, const std::string& why, const JobSpec& job,
                        RunEvents& events) {
  events.RunNotStarted(why);
  // Also with exit status 2 (a stop, a lock that cannot be used): nothing of it ran.
  const std::string status_text = RunStatusText(kRunNotStarted);
  // The entry's own line ends only, as a run's entry: a description cannot make up a line.
  const std::string message = "\r\nZelJob : " + status_text + ": " + OneLineText(why) +
                              "\r\nJob Description\t: " + OneLineText(job.description);
  std::string failure;
  WriteEventLog(message, kEventTypeError, kEventIdRunFailed, failure);
  events.RunFinished(status, status_text);
  if (!failure.empty()) events.EventLogNotWritten(failure);
  return status;
}

}  // namespace

std::optional<std::int16_t> KeepOffEarlierRun(const JobSpec& job, const std::string& job_file,
                                              RunEvents& events, StopRequest* stop,
                                              JobRunLock& lock) {
  // A bad value rejects the run later, with its reports; a job never saved has no file to meet.
  if (!job.if_still_running || *job.if_still_running == IfStillRunning::kStart || job_file.empty())
    return std::nullopt;
  std::string text;
  if (*job.if_still_running == IfStillRunning::kSkip) {
    switch (lock.TryTake(job_file, text)) {
      case JobRunLock::Outcome::kTaken:
        return std::nullopt;
      case JobRunLock::Outcome::kHeld:
        return NotStarted(kRunNotStarted,
                          text + " of this job is still going (IfStillRunning is skip)", job,
                          events);
      default:
        return NotStarted(kRunFatal, "the job cannot be run: " + text, job, events);
    }
  }
  std::string holder;
  const JobRunLock::Outcome outcome =
      lock.Wait(job_file, stop, text, [&](const std::string& running) {
        holder = running;
        events.WaitsForEarlierRun(running);
      });
  switch (outcome) {
    case JobRunLock::Outcome::kTaken:
      return std::nullopt;
    case JobRunLock::Outcome::kStopped:
      return NotStarted(
          kRunFatal,
          "stopped by " + stop->Reason() + " while waiting for " + holder + " of this job to end",
          job, events);
    default:
      return NotStarted(kRunFatal, "the job cannot be run: " + text, job, events);
  }
}

}  // namespace zeljob
