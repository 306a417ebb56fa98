/*
 * Turns the events of one run into the lines, notes and result texts that a monitor displays. Seed
 * fills the list first; Entry then finds a line by its number, or appends it, so that an event can
 * overwrite its state, times or note. Retry copies are inserted below their original and share its
 * root, by which a copy that ends OK marks the earlier failures as taken back. Ended turns waiting
 * lines into lines not run, and from then on the left-running numbers tell whether anything still
 * runs. Nothing here locks, so calls must not overlap.
 */
#include "editor/run_progress.h"

#include "editor/monitor_times.h"
#include "engine/submission_places.h"

#include <algorithm>

namespace zeljob {

void RunProgress::Seed(const JobLineTable& table, std::int16_t row_count) {
  lines_.clear();
  for (std::int16_t r = 0; r < row_count; ++r) {
    // A row whose active cell holds anything but exactly "true" gets no entry, so it is missing
    // from the progress counts too.
    if (table.At(kColActive, r).Text() != "true") continue;
    MonitorLine line;
    line.number = table.LineNumberAt(r);
    line.root = line.number;
    line.description = table.At(kColDescription, r).Text();
    line.type = table.At(kColType, r).Text();
    lines_.push_back(std::move(line));
  }
}

void RunProgress::ExecutorChosen(const std::string& executor, const std::string& srun_arguments) {
  on_slurm_ = executor == "slurm" || executor == "slurm-steps";
  if (executor == "local") {
    executor_text_ = "Executor: local (the job lines run on this machine)";
    return;
  }
  // For "slurm-steps" with the arguments "-p long" the pieces give "Executor: slurm-steps (every
  // job line runs as one srun step of this Slurm allocation, srun -p long)"; arguments of blanks
  // alone add nothing.
  executor_text_ = "Executor: " + executor + " (every job line runs as one srun step";
  if (executor == "slurm-steps") executor_text_ += " of this Slurm allocation";
  if (srun_arguments.find_first_not_of(" \t") != std::string::npos)
    executor_text_ += ", srun " + srun_arguments;
  executor_text_ += ")";
}

void RunProgress::SetRunStart(const std::string& report_time) {
  run_day_ = ReportDay(report_time);
}

int RunProgress::FirstRunning() const {
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].state == LineState::Running) return static_cast<int>(i);
  return -1;
}

// Inserting a retry copy shifts the entries after it, so an index holds only until the next
// insertion; keep the job line number instead.
int RunProgress::Find(std::int32_t number) const {
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].number == number) return static_cast<int>(i);
  return -1;
}

// The reference points into lines_ and may dangle after the next append or insert, so use it at
// once and add no line meanwhile.
MonitorLine& RunProgress::Entry(const LineRun& line) {
  const int at = Find(line.spec.number);
  if (at >= 0) return lines_[static_cast<std::size_t>(at)];
  // A line the seed did not know (a row whose number the run reads differently): listed last.
  MonitorLine added;
  added.number = line.spec.number;
  added.root = added.number;
  added.description = line.spec.description;
  added.type = line.spec.type;
  lines_.push_back(std::move(added));
  return lines_.back();
}

void RunProgress::LineStarted(const LineRun& line) {
  MonitorLine& entry = Entry(line);
  entry.attempt = line.attempt;
  entry.attempts = line.spec.attempts.Attempts();
  entry.next_attempt.reset();
  entry.log_file = line.spec.log_file;
  entry.state = LineState::Running;
  entry.waits_for.clear();
  entry.start_time = line.start.text;
  entry.start_instant = line.start.instant;
}

void RunProgress::LineWaitsForPlace(const LineRun& line) {
  MonitorLine& entry = Entry(line);
  // Only a plainly waiting line changes: one between attempts keeps its countdown, and a running
  // or finished one is not set back.
  if (entry.state == LineState::Waiting) entry.state = LineState::WaitingForPlace;
}

void RunProgress::LineWaitsForAttempt(const LineRun& line, std::chrono::milliseconds delay,
                                      std::chrono::system_clock::time_point now) {
  MonitorLine& entry = Entry(line);
  entry.state = LineState::WaitingForAttempt;
  // The entry already names the coming attempt: when attempt 1 of 4 fails it holds 2 of 4, while
  // the note still speaks of attempt 1.
  entry.attempt = line.attempt + 1;
  entry.attempts = line.spec.attempts.Attempts();
  entry.next_attempt = now + delay;
  entry.end_time = line.stop.text;
  entry.end_instant = line.stop.instant;
  entry.note = "attempt " + std::to_string(line.attempt) + " failed" +
               (line.failure_note.empty() ? std::string() : ": " + line.failure_note);
}

void RunProgress::LineWaitsForPool(const LineRun& line, const std::string& text) {
  MonitorLine& entry = Entry(line);
  entry.waits_for = text;
  // A due attempt waits for a slot now, no longer for its time.
  if (entry.state == LineState::WaitingForAttempt) {
    entry.state = LineState::Waiting;
    entry.next_attempt.reset();
  }
}

void RunProgress::LineWaitsForSubmission(const LineRun& line, const std::string& limit) {
  MonitorLine& entry = Entry(line);
  entry.state = LineState::Waiting;
  entry.waits_for = kSubmissionWaitText;
  if (!limit.empty()) entry.waits_for += " (Slurm: " + limit + ")";
}

void RunProgress::LineTimeLimitReached(const LineRun& line, const std::string& reason) {
  Entry(line).note = reason;
}

void RunProgress::LeftRunning(const std::vector<std::int16_t>& numbers) {
  left_running_ = numbers;
}

void RunProgress::LeftLineEnded(std::int16_t number, const ReportStamp& end) {
  std::erase(left_running_, number);
  const int at = Find(number);
  if (at < 0) return;
  MonitorLine& line = lines_[static_cast<std::size_t>(at)];
  line.state = LineState::Ended;
  line.end_time = end.text;
  line.end_instant = end.instant;
  if (left_running_.empty()) LinesLeftEnded();
}

void RunProgress::NoteWhileLinesLeft(const std::string& text, const std::string& afterwards) {
  // Only one such note is tracked, so an earlier one gets its closing text before the new one
  // takes its place.
  LinesLeftEnded();
  notes_.push_back(text);
  // An index stays right because notes are only appended or rewritten in place; a pointer could
  // dangle when the vector grows.
  left_note_ = notes_.size() - 1;
  left_note_afterwards_ = afterwards;
}

void RunProgress::LinesLeftEnded() {
  if (!left_note_) return;
  notes_[*left_note_] = left_note_afterwards_;
  left_note_.reset();
}

bool RunProgress::AnyLineRunning() const {
  if (!ended_) {
    for (const MonitorLine& line : lines_) {
      if (line.state == LineState::Running) return true;
    }
    return false;
  }
  // After the end the line states no longer decide: the answer is yes until LeftLineEnded has
  // removed the last number.
  return !left_running_.empty();
}

void RunProgress::LineFailedToStart(const LineRun& line, const std::string& why) {
  MonitorLine& entry = Entry(line);
  entry.log_file = line.spec.log_file;
  entry.state = LineState::FailedToStart;
  entry.note = why;
  entry.start_time = line.start.text;
  entry.end_time = line.stop.text;
  entry.start_instant = line.start.instant;
  entry.end_instant = line.stop.instant;
}

void RunProgress::LineFinished(const LineRun& line, bool failed) {
  MonitorLine& entry = Entry(line);
  entry.next_attempt.reset();
  entry.log_file = line.spec.log_file;
  entry.state = failed ? LineState::Failed : LineState::Ok;
  entry.start_time = line.start.text;
  entry.end_time = line.stop.text;
  entry.start_instant = line.start.instant;
  entry.end_instant = line.stop.instant;
  // Slurm's reason replaces the note only when there is one; otherwise an earlier note, such as a
  // reached time limit, stays.
  if (failed && line.slurm && !SlurmReason(*line.slurm).empty())
    entry.note = SlurmReason(*line.slurm);
  // The record's word follows (LineRecordedAs); without a record the run's own outcome holds.
  if (!failed) LineRecordedAs(entry.number, "ok");
}

void RunProgress::LineRecordedAs(std::int32_t number, const std::string& record_state) {
  const int at = Find(number);
  if (at < 0) return;
  MonitorLine& entry = lines_[static_cast<std::size_t>(at)];
  entry.state = LineStateOfRecord(record_state);
  if (entry.state != LineState::Ok || !entry.retry) return;
  for (MonitorLine& l : lines_)
    if (l.root == entry.root && (l.state == LineState::Failed || l.state == LineState::Ended ||
                                 l.state == LineState::FailedToStart))
      l.retried_ok = true;
}

std::string RunProgress::ProgressText() const {
  std::size_t done = 0, running = 0;
  for (const MonitorLine& l : lines_) {
    switch (l.state) {
      case LineState::Waiting:
      case LineState::WaitingForPlace:
      case LineState::WaitingForAttempt:
        break;
      case LineState::Running:
        ++running;
        break;
      // Whatever is not listed above counts as done, lines not run included, so a new waiting
      // state needs its own case or it would be counted too early.
      default:
        ++done;
    }
  }
  std::string text = std::to_string(done) + " of " + std::to_string(lines_.size()) +
                     (lines_.size() == 1 ? " line done" : " lines done");
  if (running > 0) text += ", " + std::to_string(running) + " running";
  return text;
}

void RunProgress::Ended() {
  ended_ = true;
  // Running lines keep their state, since a stopped run can leave them going; LeftLineEnded
  // settles those later.
  for (MonitorLine& l : lines_)
    if (l.state == LineState::Waiting || l.state == LineState::WaitingForPlace ||
        l.state == LineState::WaitingForAttempt)
      l.state = LineState::NotRun;
}

void RunProgress::LineReused(const LineRun& line, const std::string& from) {
  MonitorLine& entry = Entry(line);
  entry.state = LineState::Reused;
  entry.start_time = line.start.text;
  entry.end_time = line.stop.text;
  entry.start_instant = line.start.instant;
  entry.end_instant = line.stop.instant;
  entry.note = "taken from " + from;
}

void RunProgress::LineSkipped(const LineRun& line) {
  Entry(line).state = LineState::Skipped;
}

void RunProgress::RetryCopyAdded(const LineRun& copy, const LineRun& original) {
  const int at = Find(original.spec.number);
  MonitorLine entry;
  entry.number = copy.spec.number;
  entry.retry = true;
  entry.root = at >= 0 ? lines_[static_cast<std::size_t>(at)].root : original.spec.number;
  entry.description = copy.spec.description;
  entry.type = copy.spec.type;
  // Under its line: after the line and the copies made of it so far.
  std::size_t pos = at >= 0 ? static_cast<std::size_t>(at) + 1 : lines_.size();
  while (pos < lines_.size() && lines_[pos].retry && lines_[pos].root == entry.root) ++pos;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(pos), std::move(entry));
}

void RunProgress::RunFinished(std::int16_t status, const std::string& status_text) {
  status_ = status;
  status_text_ = status_text;
}

void RunProgress::ReportsMade(const std::string& admin_report, const std::string& user_report) {
  admin_report_ = admin_report;
  user_report_ = user_report;
}

}  // namespace zeljob

namespace zeljob {
namespace {

// "3 min", "45 s", "2 h 05 min": how long until the next attempt, to the unit that matters.
std::string WaitText(std::chrono::seconds left) {
  // An attempt already overdue gives a negative time, which is shown as "0 s".
  const long long s = std::max<long long>(0, left.count());
  if (s < 60) return std::to_string(s) + " s";
  if (s < 3600) return std::to_string((s + 30) / 60) + " min";
  // Rounding to whole minutes before splitting off the hours avoids "1 h 60 min": 7190 s becomes
  // 120 minutes and so "2 h 00 min".
  const long long minutes = (s + 30) / 60;
  const long long m = minutes % 60;
  return std::to_string(minutes / 60) + " h " + (m < 10 ? "0" : "") + std::to_string(m) + " min";
}

}  // namespace

std::string MonitorStateText(const MonitorLine& line, std::chrono::system_clock::time_point now) {
  const std::string of =
      "attempt " + std::to_string(line.attempt) + " of " + std::to_string(line.attempts);
  // The time left is rounded up, so 0.4 s shows as "1 s" and "0 s" appears only once the attempt
  // is due.
  if (line.state == LineState::WaitingForAttempt && line.next_attempt)
    return of + ", next in " +
           WaitText(std::chrono::ceil<std::chrono::seconds>(*line.next_attempt - now));
  if (line.state == LineState::Running && line.attempt > 1) return "running (" + of + ")";
  return LineStateText(line.state);
}

}  // namespace zeljob
