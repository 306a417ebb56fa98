// The runs of a job as their run records ("<run id>_Run.json") tell them: the records in the
// run folders below a log file directory, read under the record rule by the one record codec,
// newest first. Run History and `zeljob --history` list the same runs through this.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_state.h"
#include "engine/run_record.h"

namespace zeljob {

struct HistoryLine {
  std::int32_t number = 0;
  std::int32_t original_number = 0;  // 0 for a line of the job, else the line it repeats
  std::string description;
  std::string type;
  LineState state = LineState::Waiting;  // as the record gives it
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
  // What the listing read, to tell a record that changed since.
  std::size_t record_size = 0;
  std::uint64_t record_fingerprint = 0;
  int lines_ok = 0;      // "ok" and "reused"
  int lines_failed = 0;  // "failed", "failed to start", "ended"
  std::vector<HistoryLine> lines;
  // The run folders its run removed after its reports (KeepRuns, KeepDays).
  std::vector<RecordRemovedRun> removed_runs;
};

// A run record's text read into a run by the checked run record reader; nothing, with the
// reason naming the field, when it is no run record of a version this program reads or any of
// its fields breaks the record's schema.
std::optional<HistoryRun> ReadHistoryRun(const std::string& text, std::string& why);

// A listing reads at most this many records, the newest run folders first.
inline constexpr std::size_t kMaxHistoryRecords = 100;

// The runs a job's trend shows and `zeljob --history` prints: the newest this many.
inline constexpr std::size_t kRecentRunCount = 30;

struct RunHistoryListing {
  std::vector<HistoryRun> runs;  // newest first
  // "path: reason" of records that could not be read or were refused (the first few of them),
  // and how many there were.
  std::vector<std::string> unreadable;
  std::size_t unreadable_count = 0;
  std::size_t not_read = 0;  // records beyond the newest kMaxHistoryRecords
  // The runs whose folders the listed runs removed, newest first: "<run folder> (<run ids>):
  // removed by the run TarkJob~9 (beyond KeepRuns 5)".
  std::vector<std::string> removed;
};

// The records in the folders directly below `log_dir` that pass the record rule: the record is
// a regular file of the user the program runs as (or root) that no one else may write, in a
// folder of that user or root that no one else may write, below folders that are that user's or
// root's (and sticky where others may write). It is opened without following a link in its
// place and without waiting on a FIFO, and read only up to kRunRecordMaxBytes. Folders of
// other users are not looked into; other records that fail the rule are noted as unreadable.
// With a `job_file`, only the runs of that job file (compared as absolute, normalised paths);
// without one, every run there. The runs whose folders a listed run removed are named in
// `removed`. It reads files, so a window calls it off its own thread.
RunHistoryListing ListRunHistory(const std::string& log_dir, const std::string& job_file);

// Reads a record through the same rule and size cap as the listing.
bool ReadListedRecord(const std::string& path, std::string& text, std::string& why);
// What a listed run keeps of its record's bytes, to compare with the same record read again.
std::uint64_t RecordFingerprint(std::string_view text);

// ISO 8601 local time with its offset ("2026-12-21T18:12:20.123+01:00", also with "Z" or
// without fractions) as milliseconds since the epoch, read as the run record's own stamps are
// (ParseIsoTime); nothing for any other text.
std::optional<std::int64_t> ParseIsoInstant(const std::string& text);

// What a listing shows of a run: its start as its own local time ("2026-12-21 02:00:00"), and
// its result text, or what a record without one means.
std::string ListedStartText(const HistoryRun& run);
std::string ListedResultText(const HistoryRun& run);

}  // namespace zeljob
