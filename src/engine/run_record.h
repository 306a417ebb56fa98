// The run record "<run id>_Run.json": what a run is and how far it got, as data for monitoring
// and for --resume. The job lines' options are never in it (they may hold passwords).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zeljob {

inline constexpr const char* kRunRecordFormat = "zeljob-run";
inline constexpr int kRunRecordVersion = 1;
inline constexpr const char* kRunRecordSuffix = "_Run.json";
// What a reader takes at most: a 32767-line run writes some 11.5 MB
// (bench/engine/run_record_bench), longer paths and descriptions make it larger; a record beyond
// this is no record of ours.
inline constexpr std::size_t kRunRecordMaxBytes = 64u << 20;

// One job line or retry copy.
struct RecordLine {
  std::int32_t number = 0;
  std::int32_t original_number = 0;  // 0 for a line of the job
  std::string description;
  std::string type;
  // "waiting", "running", "ok", "failed", "skipped", "not run", "failed to start", "ended",
  // "reused"
  std::string state = "waiting";
  std::string start, end;  // ISO 8601; empty: null
  std::string reason;      // empty: left out
  std::string log_file, status_file, summary_file;
  // A reused line: the run that ran it, and its record.
  std::string taken_from_run_id, taken_from_record;
  // The process group the line's program leads (0: not known) and its leader's start time, so
  // that a resume after a crash finds what the line left running.
  std::int64_t pgid = 0;
  std::uint64_t pgid_start = 0;
};

struct RecordReport {
  std::string path;
  bool made = false;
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
};

// The record as JSON text (UTF-8; bytes that are not UTF-8 kept as \udcXX).
std::string RunRecordText(const RunRecord& record);

}  // namespace zeljob
