/*
 * Tells the progress of a run as time-stamped lines on standard error. Handlers put a text
 * together from the line and reason they get, and PrintEventLine stamps and writes it. Two pieces
 * of state link calls: a time limit's reason is kept from LineTimeLimitReached until the line's
 * result or next attempt is told, and the names that ReportNotMade notes keep ReportsMade from
 * announcing those reports. LineFinished tells a success and leaves a failure to LineRecordedAs.
 */
#include "app/console_run_events.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "engine/line_attempts.h"
#include "engine/run_notification.h"
#include "engine/submission_places.h"
#include "platform/event_log.h"
#include "platform/line_processes.h"
#include "platform/one_line_text.h"
#include "util/local_time.h"

namespace zeljob {
namespace {

std::string Nr(const LineRun& line) {
  return "line " + std::to_string(line.spec.number);
}

// A line with retries names its attempt: "line 10 (attempt 2 of 4)".
std::string NrAttempt(const LineRun& line) {
  if (!line.HasRetries()) return Nr(line);
  return Nr(line) + " (" + AttemptText(line) + ")";
}

// "45 s", "3 min 20 s", "2 h 05 min": a delay as people read it, to the second.
std::string DelayText(std::chrono::milliseconds delay) {
  // Rounds up to whole seconds, so that a delay of 1 ms reads "1 s" and not "0 s"; 200000 ms gives
  // 200 and reads "3 min 20 s".
  const long long s = (delay.count() + 999) / 1000;
  if (s < 60) return std::to_string(s) + " s";
  if (s < 3600) {
    const long long rest = s % 60;
    return std::to_string(s / 60) + " min" + (rest ? " " + std::to_string(rest) + " s" : "");
  }
  // From an hour on the seconds are dropped, not rounded: 7530 s gives m = 125 % 60 = 5 and reads
  // "2 h 05 min".
  const long long m = s / 60 % 60;
  return std::to_string(s / 3600) + " h " + (m < 10 ? "0" : "") + std::to_string(m) + " min";
}

// An original number other than 0 marks a retry copy, which is named by the line it repeats; with
// 0 the line's own description and type are shown.
std::string Title(const LineRun& line) {
  if (line.OriginalNumber() != 0) return "retry of line " + std::to_string(line.OriginalNumber());
  return line.spec.description + " (" + line.spec.type + ")";
}

}  // namespace

// The whole line is put together first and then written straight to the descriptor, in one write
// when the system takes it whole, so that output of other processes on the same standard error is
// less likely to land inside it. OneLineText goes over the text alone; the line end is added after
// it.
void PrintEventLine(const std::string& text) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::tm local = LocalTime(secs);
  char stamp[40];
  // n is the length of the date part, 19 characters for a four-digit year, and snprintf goes on
  // from there: 7 ms adds ".007 ", with the blank that parts the stamp from the text.
  std::size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::snprintf(stamp + n, sizeof stamp - n, ".%03d ", static_cast<int>(ms));
  std::string out = std::string(stamp) + OneLineText(text) + "\n";
  // Text still held by stdio must go out first, as write passes its buffer by.
  std::fflush(stderr);
  const char* p = out.data();
  std::size_t left = out.size();
  while (left > 0) {
    // A write may take only part of the line, so p and left move on to the rest. A failed write
    // ends the loop and the caller is not told: a message that cannot be written does not stop the
    // run.
    ssize_t w = ::write(STDERR_FILENO, p, left);
    if (w <= 0) break;
    p += w;
    left -= static_cast<std::size_t>(w);
  }
}

void ConsoleRunEvents::RunFolderMade(const std::string& run_folder, const std::string& run_id,
                                     bool usable) {
  PrintEventLine("run " + run_id + " in " + run_folder +
                 (usable ? "" : " (the folder cannot be used)"));
}

void ConsoleRunEvents::JobRejected(const std::string& reason) {
  PrintEventLine(reason);
}

void ConsoleRunEvents::WaitsForEarlierRun(const std::string& holder) {
  PrintEventLine("waiting for " + holder +
                 " of this job to end before this run starts (IfStillRunning is wait)");
}

void ConsoleRunEvents::RunNotStarted(const std::string& why) {
  PrintEventLine("the run was not started: " + why);
}

void ConsoleRunEvents::RunFolderRemoved(const RecordRemovedRun& folder) {
  std::string runs;
  for (const std::string& id : folder.run_ids) runs += (runs.empty() ? "" : ", ") + id;
  // The reason follows in both cases: "removed the run folder F (A, B): reason" or "the run folder
  // F (A, B) was not removed: reason".
  PrintEventLine((folder.removed ? "removed the run folder " : "the run folder ") +
                 folder.run_folder + " (" + runs + ")" + (folder.removed ? ": " : " ") +
                 (folder.removed ? folder.reason : "was not removed: " + folder.reason));
}

void ConsoleRunEvents::ExecutorChosen(const std::string& executor,
                                      const std::string& srun_arguments) {
  if (executor == "local") {
    PrintEventLine("executor local: job lines run on this machine");
    return;
  }
  // An executor other than "local" and "slurm-steps" gets the text that names no allocation.
  const std::string how = executor == "slurm-steps"
                              ? ": every job line runs as one srun step of this Slurm allocation"
                              : ": every job line runs as one srun step";
  PrintEventLine("executor " + executor + how +
                 (srun_arguments.empty() ? std::string() : " (srun " + srun_arguments + ")"));
}

void ConsoleRunEvents::ParallelCapChosen(std::int32_t cap, const std::string& why) {
  PrintEventLine("MaxParallelLines is not set: at most " + std::to_string(cap) +
                 (cap == 1 ? " line" : " lines") + " at once, as the allocation holds (" + why +
                 ")");
}

void ConsoleRunEvents::LineStarted(const LineRun& line) {
  PrintEventLine(NrAttempt(line) + " started: " + Title(line));
}

void ConsoleRunEvents::LineWaitsForAttempt(const LineRun& line, std::chrono::milliseconds delay) {
  // The attempt that is over must already be in attempts, since back() of an empty container is
  // undefined. line.attempt still counts that one, so the next is one higher: after attempt 1 of 4
  // the text says "attempt 2 of 4".
  const LineAttempt& last = line.attempts.back();
  std::string text = NrAttempt(line) + (last.state == LineState::Ended ? " ended" : " FAILED");
  if (!last.reason.empty()) text += " (" + last.reason + ")";
  // The reason belonged to the attempt that is over. Left in the map, it would be told as the
  // cause of a later attempt's end.
  limit_reached_.erase(line.spec.number);
  PrintEventLine(text + "; attempt " + std::to_string(line.attempt + 1) + " of " +
                 std::to_string(line.spec.attempts.Attempts()) + " in " + DelayText(delay) + ": " +
                 Title(line));
}

void ConsoleRunEvents::LineWaitsForPlace(const LineRun& line) {
  PrintEventLine(Nr(line) + " waits for a place (MaxParallelLines): " + Title(line));
}

void ConsoleRunEvents::LineWaitsForPool(const LineRun& line, const std::string& text) {
  PrintEventLine(Nr(line) + " " + text + ": " + Title(line));
}

void ConsoleRunEvents::LineWaitsForStatusFile(const LineRun& line, int seconds) {
  PrintEventLine(Nr(line) + " waits up to " + std::to_string(seconds) +
                 " s for its status file (StatusFileGrace): " + Title(line));
}

void ConsoleRunEvents::LineWaitsForSubmission(const LineRun& line) {
  PrintEventLine(Nr(line) + " " + kSubmissionWaitText + " (MaxSubmitted): " + Title(line));
}

void ConsoleRunEvents::LineSubmissionRefused(const LineRun& line, const std::string& limit,
                                             std::chrono::milliseconds delay,
                                             std::int32_t refusals) {
  // Only the first refusal is told: its text already says that further tries follow at growing
  // intervals, so a long wait does not fill the output.
  if (refusals > 1) return;
  PrintEventLine(Nr(line) + " " + kSubmissionWaitText + ": Slurm did not take its job (" + limit +
                 "), it is submitted again in " + DelayText(delay) +
                 ", then at growing intervals until Slurm takes it: " + Title(line));
}

void ConsoleRunEvents::LineTimeLimitReached(const LineRun& line, const std::string& reason) {
  // Kept by line number for LineRecordedAs; a second reason for the same line replaces the first.
  limit_reached_[line.spec.number] = reason;
  PrintEventLine(Nr(line) + ": " + reason + "; its processes get SIGTERM, SIGKILL 10 s later");
}

void ConsoleRunEvents::LineFailedToStart(const LineRun& line, const std::string& why) {
  PrintEventLine(NrAttempt(line) + " FAILED to start (" + why + "): " + Title(line));
}

void ConsoleRunEvents::LineFinished(const LineRun& line, bool failed) {
  // A failed line is told with the record's word for it, which follows at once.
  if (!failed) PrintEventLine(NrAttempt(line) + " finished OK");
}

void ConsoleRunEvents::LineRecordedAs(const LineRun& line, const std::string& state) {
  if (state == "ok") return;
  // One word for a line's state, as the record and the run monitor say it: a line ended by a
  // stop or its time limit is "ended", one that failed by itself "FAILED".
  std::string text = NrAttempt(line) + (state == "ended" ? " ended" : " finished FAILED");
  // A reached time limit goes before Slurm's own reason, and its entry is erased once told. With
  // neither, the text ends after the state word.
  if (auto limit = limit_reached_.find(line.spec.number); limit != limit_reached_.end()) {
    text += " (" + limit->second + ")";
    limit_reached_.erase(limit);
  } else if (line.slurm && !SlurmReason(*line.slurm).empty()) {
    text += " (" + SlurmReason(*line.slurm) + ")";
  }
  PrintEventLine(text);
}

void ConsoleRunEvents::AccountingMissing(const std::string& why) {
  PrintEventLine("no Slurm accounting for this run: " + why);
}

void ConsoleRunEvents::LineSkipped(const LineRun& line) {
  PrintEventLine(Nr(line) + " SKIPPED: " + Title(line));
}

void ConsoleRunEvents::RetryCopyAdded(const LineRun& copy, const LineRun& original) {
  PrintEventLine("retry copy line " + std::to_string(copy.spec.number) + " of " + Nr(original) +
                 " added");
}

void ConsoleRunEvents::RetryNotPossible(const LineRun& original) {
  PrintEventLine("no retry copy of " + Nr(original) +
                 ": its number would be above 32767, the line is not repeated");
}

void ConsoleRunEvents::LineReused(const LineRun& line, const std::string& from) {
  PrintEventLine(Nr(line) + " ended OK in " + from + ", not started again: " + Title(line));
}

void ConsoleRunEvents::LineNotReused(const LineRun& line, const std::string& from,
                                     const std::string& why) {
  PrintEventLine(Nr(line) + " ended OK in " + from + ", but is started again: " + why + ": " +
                 Title(line));
}

void ConsoleRunEvents::RunStopped(const std::string& reason) {
  PrintEventLine("run stopped: " + reason);
}

void ConsoleRunEvents::LineProcessesLeft(std::int16_t number, const std::string& description,
                                         int count) {
  PrintEventLine("line " + std::to_string(number) + ": " + LeftAfterKillText(count) + ": " +
                 description);
}

// Takes the number and description by themselves, so it needs no LineRun once the run is over.
void ConsoleRunEvents::LeftLineEnded(std::int16_t number, const std::string& description,
                                     const std::string& how) {
  PrintEventLine("line " + std::to_string(number) + " ended after the reports by a further stop " +
                 "request (" + how + "): " + description);
}

void ConsoleRunEvents::RunFinished(std::int16_t /*run_status*/, const std::string& status_text) {
  PrintEventLine("run result: " + status_text);
}

void ConsoleRunEvents::ReportInputsMoved(const std::string& why, const std::string& where) {
  PrintEventLine("report inputs not in the run folder: " + why +
                 (where.empty() ? "" : "; written to " + where + " instead"));
}

void ConsoleRunEvents::MonitoringFileNotWritten(const std::string& why) {
  PrintEventLine(why + " (the run goes on)");
}

void ConsoleRunEvents::ReportNotMade(const std::string& which, const std::string& report,
                                     const std::string& why) {
  // ReportsMade looks for the exact words "administrators'" and "end users'", so which must be one
  // of them for the failure to hold back the success line.
  not_made_.insert(which);
  PrintEventLine(which + " report NOT made: " + report + ": " + why);
}

void ConsoleRunEvents::ReportsMade(const std::string& admin_input, const std::string& user_input,
                                   const std::string& admin_report,
                                   const std::string& user_report) {
  // The two reports are judged separately, so one can be announced although the other was told as
  // not made.
  if (!not_made_.count("administrators'"))
    PrintEventLine("administrators' report: " + admin_report + " (from " + admin_input + ")");
  if (!not_made_.count("end users'"))
    PrintEventLine("end users' report: " + user_report + " (from " + user_input + ")");
}

void ConsoleRunEvents::EventLogNotWritten(const std::string& why) {
  ShowEventLogFailure(why);
}

void ConsoleRunEvents::Notified(const std::string& what, const std::string& to, bool sent,
                                const std::string& why) {
  PrintEventLine(NotificationText(what, to, sent, why));
}

}  // namespace zeljob
