// The run record "<run id>_Run.json": what a run is and how far it got, as data for monitoring
// and for --resume, and the one codec for it: the writer every version of the record comes
// from, and the checked reader the resume, Run History and the report generator read it with.
// The job lines' options are never in it (they may hold passwords).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_state.h"
#include "engine/slurm_step_end.h"

namespace zeljob {

inline constexpr const char* kRunRecordFormat = "zeljob-run";
inline constexpr int kRunRecordVersion = 1;
inline constexpr const char* kRunRecordSuffix = "_Run.json";
// What a reader takes at most: a 32767-line run writes some 11.5 MB
// (bench/engine/run_record_bench), longer paths and descriptions make it larger; a record beyond
// this is no record of ours.
inline constexpr std::size_t kRunRecordMaxBytes = 64u << 20;

// One ended attempt of a line that has retries.
struct RecordAttempt {
  std::int32_t attempt = 1;                 // 1 for the first
  std::string start, end;                   // ISO 8601
  LineState state = LineState::Failed;      // ok, failed, failed to start or ended
  std::optional<std::int32_t> exit_status;  // how its program ended, when known
  std::optional<std::int32_t> signal;
  std::string reason;  // empty: left out
  std::string log_file;
  // What Slurm's accounting told of its step ("slurm"); left out when nothing.
  std::optional<SlurmStepEnd> slurm;

  bool operator==(const RecordAttempt&) const = default;
};

// One job line or retry copy.
struct RecordLine {
  std::int32_t number = 0;
  std::int32_t original_number = 0;  // 0 for a line of the job
  std::string description;
  std::string type;
  // Written as its record word (RecordWord); WaitingForPlace reads back as Waiting.
  LineState state = LineState::Waiting;
  std::string start, end;  // ISO 8601; empty: null
  std::string reason;      // empty: left out
  std::string log_file, status_file, summary_file;
  // A reused line: the run that ran it, and its record.
  std::string taken_from_run_id, taken_from_record;
  // The process group the line's program leads (0: not known) and its leader's start time, so
  // that a resume after a crash finds what the line left running.
  std::int64_t pgid = 0;
  std::uint64_t pgid_start = 0;
  // A line with retries: every attempt that ended, in order (left out when none did).
  std::vector<RecordAttempt> attempts;
  // What Slurm's accounting told of the step of its last attempt that ended; left out when
  // nothing.
  std::optional<SlurmStepEnd> slurm;

  bool operator==(const RecordLine&) const = default;
};

struct RecordReport {
  std::string path;
  bool made = false;

  bool operator==(const RecordReport&) const = default;
};

// One notification the run sent when it ended, or tried to: "mail", "webhook" or "command",
// to whom (an address, the URL, the program), and why it failed when it did.
struct RecordNotification {
  std::string what;
  std::string to;
  bool sent = false;
  std::string reason;  // empty: left out

  bool operator==(const RecordNotification&) const = default;
};

// A run folder of the same job file that the run removed after its reports (KeepRuns, KeepDays),
// or could not remove.
struct RecordRemovedRun {
  std::string run_folder;            // absolute, ending in '/'
  std::vector<std::string> run_ids;  // the runs whose records it held
  std::string start;                 // the newest of their starts
  bool removed = false;
  std::string reason;  // why it went ("beyond KeepRuns 5"), and why it could not

  bool operator==(const RecordRemovedRun&) const = default;
};

struct RunRecord {
  std::string run_id;
  std::string job_file;
  std::string job_description;
  std::string host;
  std::string boot_id;
  std::int64_t pid = 0;
  std::uint64_t pid_start = 0;  // the process's start time, clock ticks since boot
  std::string executor = "local";
  std::string start, end;  // end empty while running
  // The run's end as its report inputs give it ("End Time Job"), from when they are written;
  // empty before (null).
  std::string reported_end;
  std::string state = "running";
  std::string result;                       // empty while running
  std::optional<std::int32_t> exit_status;  // nothing while running
  std::string run_folder;
  RecordReport admin_report, user_report;
  std::string resumes_run_id, resumes_record;  // empty: null
  std::vector<RecordLine> lines;
  // After the run's end, when it told anyone of it; left out when empty.
  std::vector<RecordNotification> notifications;
  std::vector<RecordRemovedRun> removed_runs;  // left out when empty

  bool operator==(const RunRecord&) const = default;
};

// The record as JSON text (UTF-8; bytes that are not UTF-8 kept as \udcXX).
std::string RunRecordText(const RunRecord& record);

// What kind of text a refused record is, for a reader that words its own message.
enum class RecordFault {
  kNone,
  kNoJson,        // not JSON at all
  kNoRecord,      // JSON, but no object of the record's format
  kOtherVersion,  // a run record of a version this program does not read
  kBadField,      // a field outside the schema's types and ranges
};

struct RecordRefusal {
  RecordFault fault = RecordFault::kNone;
  // Names the first field that fails ("is no valid run record: lines[2].state is not one
  // of: ..."), or the kind of text; it reads after the record's name.
  std::string reason;
  std::string json_error;  // kNoJson: where and why the JSON reader stopped
};

// What reading a record of `text_size` bytes may take for its tree: what a real record can
// need (its texts, twice over as strings grow, and the values of 32767 lines), and never more
// than 16 times the text; a text of many tiny values is refused instead of filling the memory.
std::size_t RunRecordMemoryBudget(std::size_t text_size);

// The record in `text`: false, with the refusal naming the first field that fails, when it is
// no run record of version kRunRecordVersion or any field breaks the schema (a line number
// outside 1 to 32767, a state with no record word, a stamp that is no real time, a job file
// that is not an absolute path, a path with a NUL, two lines of one number, retry copies that
// go back to no line or in a circle, ...). `record` is left as it was on a refusal.
bool ParseRunRecord(std::string_view text, RunRecord& record, RecordRefusal& refusal);
// The same with the refusal's reason alone.
bool ParseRunRecord(std::string_view text, RunRecord& record, std::string& reason);

// The record of the file `path` as ParseRunRecord reads it, when the file passes the trusted
// file rule (ReadTrustedFile) and holds at most kRunRecordMaxBytes; false with a reason that
// names the file.
bool ReadRunRecord(const std::string& path, RunRecord& record, std::string& reason);

// For each line of a record that ParseRunRecord accepted, the number of the job line it counts
// for: its own, or the one its retry copies go back to. Linear in the number of lines.
std::vector<std::int32_t> JobLinesOf(const std::vector<RecordLine>& lines);

}  // namespace zeljob
