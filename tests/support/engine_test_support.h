// Shared pieces of the engine tests: a scratch folder, job tables built from short line specs,
// a step script that plays a job line program, report input reading, a private log socket.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/run_events.h"
#include "model/job_line_table.h"
#include "model/typed_job.h"
#include "support/test_files.h"
#include "support/zeljob_process.h"

namespace zeljob::test {

// One row of a job line table; the defaults make an active "User Batchfile" line.
struct LineSpec {
  std::string nr;
  std::string description = "step";
  std::string type = "User Batchfile";
  std::string options;
  std::string wait;
  std::string stop_on_error = "false";
  std::string active = "true";
  std::string own_batch_file;
  std::string int_log_file;
  std::string int_err_file;
  std::string skip_on_error;
  std::string skip_on_success;
  std::string repeat_on_error;
  std::string repeat_on_success;
  std::string time_limit;  // left out of the file when empty
  std::string pool;        // left out of the file when empty
  // The attempts; each left out of the file when empty.
  std::string retries, retry_delay, retry_backoff, retry_on;
};
JobLineTable MakeTable(const std::vector<LineSpec>& lines);
// The job of every row of `table` under `header` (description, reports, log folder, cap).
JobSpec JobOf(const JobLineTable& table, const JobSpecHeader& header);
// A line of that number, all else as above; the line with one field changed.
LineSpec LineOf(std::string nr);
LineSpec With(LineSpec l, std::string LineSpec::*field, std::string value);

// A step script in `dir`: step.sh TRACE NAME SECONDS STATUSFILE STATUS... appends "start NAME
// <ns>" and "end NAME <ns>" to TRACE (the end before the status, which ends the line) and writes
// the k-th STATUS (the last one repeats) on its k-th run as the first line of STATUSFILE ("-" for
// none).
std::string WriteStepScript(const TempDir& dir);

struct TraceEntry {
  std::string what;  // "start" or "end"
  std::string name;
  long long ns = 0;
};
std::vector<TraceEntry> ReadTrace(const std::string& path);
// The time of the k-th (from 0) entry `what` of `name`; -1 when there is none.
long long TraceTime(const std::vector<TraceEntry>& trace, const std::string& what,
                    const std::string& name, int k = 0);
int TraceCount(const std::vector<TraceEntry>& trace, const std::string& what,
               const std::string& name);

// Writes a registry file at `path` that names `tools` (ending in '/') as the tools folder.
void WriteRegistryFile(const std::string& path, const std::string& tools);

// The lines of a report input file; every line must end in CR LF. Report times read "T".
std::vector<std::string> ReadReportInput(const std::string& path);

// Expected report input lines.
std::vector<std::string> AdminHead(const std::string& description);
std::vector<std::string> UserLines(const std::string& description, const std::string& status);
// `reason`: the block's "Reason" line (a line that failed to start or was stopped), if any.
std::vector<std::string> LineBlock(const std::string& heading, const std::string& outcome,
                                   const std::string& include, const std::string& reason = {});
std::vector<std::string> SkippedBlock(const std::string& heading);
std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts);

// A datagram socket in a scratch folder, set as ZELJOB_EVENTLOG_SOCKET while it lives.
class LogSocket {
 public:
  explicit LogSocket(const std::string& path);
  ~LogSocket();
  LogSocket(const LogSocket&) = delete;
  LogSocket& operator=(const LogSocket&) = delete;
  // Every datagram received so far.
  std::vector<std::string> Drain();

 private:
  int fd_ = -1;
  std::string path_;
};

// Records every event of a run, in order.
class RecordingEvents : public RunEvents {
 public:
  std::vector<std::string> log;
  void JobRejected(const std::string& reason) override;
  void LineStarted(const LineRun& line) override;
  void LineWaitsForPlace(const LineRun& line) override;
  void LineWaitsForPool(const LineRun& line, const std::string& text) override;
  void LineWaitsForSubmission(const LineRun& line) override;
  void LineSubmissionRefused(const LineRun& line, const std::string& limit,
                             std::chrono::milliseconds delay, std::int32_t refusals) override;
  void LineTimeLimitReached(const LineRun& line, const std::string& reason) override;
  void LineWaitsForStatusFile(const LineRun& line, int seconds) override;
  void LeftLineEnded(std::int16_t number, const std::string& description,
                     const std::string& how) override;
  void LineFailedToStart(const LineRun& line, const std::string& why) override;
  void LineFinished(const LineRun& line, bool failed) override;
  void LineSkipped(const LineRun& line) override;
  void RetryCopyAdded(const LineRun& copy, const LineRun& original) override;
  void RetryNotPossible(const LineRun& original) override;
  void RunStopped(const std::string& reason) override;
  void RunFinished(std::int16_t run_status, const std::string& status_text) override;
};

// The zeljob program as a test starts it (zeljob_process.h).
using Program = ZeljobProcess;

// The path of the one file in `folder` whose name ends in `suffix`; empty when none.
std::string FindInFolder(const std::string& folder, const std::string& suffix);

}  // namespace zeljob::test
