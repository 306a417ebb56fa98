// The runs of a job as the editor's "Run History" lists them: read from the run records
// ("<run id>_Run.json") in the run folders below the job's log file directory, newest first,
// and each line's duration set against the run before.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zeljob {

struct HistoryLine {
  std::int32_t number = 0;
  std::int32_t original_number = 0;  // 0 for a line of the job, else the line it repeats
  std::string description;
  std::string type;
  std::string state;  // as the record gives it: "ok", "failed", "skipped", ...
  std::string reason;
  std::optional<double> seconds;  // from its start to its end, when it has both
};

struct HistoryRun {
  std::string record_path;
  std::string run_folder;  // the record's folder, ending in '/'
  std::string run_id;
  std::string job_file;
  std::string job_description;
  std::string start;                     // ISO 8601 as recorded
  std::string end;                       // empty while running
  std::optional<std::int64_t> start_ms;  // since the epoch, for the order
  std::optional<double> seconds;         // the run's duration
  std::string state;                     // "running", "finished", "stopped"
  std::string result;                    // the run's result text; empty while running
  std::optional<std::int64_t> exit_status;
  std::string admin_report, user_report;
  bool admin_made = false, user_made = false;
  std::string host, boot_id;  // where a run recorded as "running" ran
  std::int64_t pid = 0;
  std::uint64_t pid_start = 0;
  int lines_ok = 0;      // "ok" and "reused"
  int lines_failed = 0;  // "failed", "failed to start", "ended"
  std::vector<HistoryLine> lines;
};

// A run record's text read into a run; nothing, with the reason, when it is no run record of a
// version this program reads.
std::optional<HistoryRun> ReadHistoryRun(const std::string& text, std::string& why);

struct RunHistoryListing {
  std::vector<HistoryRun> runs;         // newest first
  std::vector<std::string> unreadable;  // "path: reason" of records that could not be read
};

// The records in the folders directly below `log_dir`. With a `job_file`, only the runs of that
// job file (compared as absolute, normalised paths); without one, every run there.
RunHistoryListing ListRunHistory(const std::string& log_dir, const std::string& job_file);

// Why the run cannot be resumed, as Resume Run would refuse it: its record names no job file,
// or its run still goes; empty when it can be.
std::string WhyNotResumable(const HistoryRun& run);

// One line of a run against the same line of the run before.
struct LineComparison {
  const HistoryLine* line = nullptr;
  std::optional<double> previous_seconds;  // nothing: not in the run before, or no duration
  std::optional<double> change_seconds;    // this run's duration less the previous one
};

// Every line of `run`, in its order; `previous` may be null (the oldest run). A line is matched
// by its number and the number it repeats, so retry copies match retry copies.
std::vector<LineComparison> CompareWithPrevious(const HistoryRun& run, const HistoryRun* previous);

// ISO 8601 local time with its offset ("2026-12-21T18:12:20.123+01:00", also with "Z" or
// without fractions) as milliseconds since the epoch, read as the run record's own stamps are
// (ParseIsoTime); nothing for any other text.
std::optional<std::int64_t> ParseIsoInstant(const std::string& text);

// "1 h 02 min", "4 min 05 s", "12.3 s"; empty for nothing.
std::string DurationText(const std::optional<double>& seconds);

}  // namespace zeljob
