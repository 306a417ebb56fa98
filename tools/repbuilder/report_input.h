// The report input file the engine writes for each run ("_RepDef.txt" for administrators,
// "_UserDef.txt" for end users), read into plain records.
//
// Kind: an input whose <ReportInfo> holds an "Execution Job" line is an end users' input (only
// that file carries the run's status text); any other input is an administrators' input.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace zeljob::repbuilder {

enum class Outcome { kOk, kFailed, kSkipped, kUnknown };

// "OK", "FAILED", "SKIPPED" as the heading gives them; "NO OUTCOME" for a heading without one.
const char* OutcomeText(Outcome outcome);
// "ok", "failed", "skipped" or "unknown": the CSS class that colours an outcome.
const char* OutcomeClass(Outcome outcome);

struct InfoField {
  std::string label;  // trimmed, e.g. "End Time Job"
  std::string value;  // the text after "TAB: "
};

// The instants a start and an end time text name, where the run record gives them (the texts
// alone read the same twice in the hour a daylight-saving change repeats).
struct RecordedInstants {
  std::optional<std::time_t> start, end;
};

// One attempt of a line that has retries, as the run record lists it.
struct BlockAttempt {
  std::int32_t number = 1;
  std::string state;  // the record's word: "ok", "failed", "failed to start", "ended"
  std::optional<std::time_t> start, end;
  std::optional<int> exit_status, signal;
  std::string reason, log_file;
};

struct ReportBlock {
  std::string heading;  // the heading line without its outcome part
  Outcome outcome = Outcome::kUnknown;
  bool is_retry = false;           // heading "Retry ": a retry copy of the line above
  std::vector<InfoField> summary;  // the lines between <FileSummary> and </FileSummary>
  std::optional<std::string> include_path;
  std::optional<std::string> link_name;  // Name of <FileLink ...>
  std::optional<std::string> link_path;  // the quoted path after it, without its quotes
  RecordedInstants recorded;             // of "Start Time" and "End Time"
  std::vector<BlockAttempt> attempts;    // from the run record, when the line has retries

  const std::string* SummaryValue(std::string_view label) const;
};

struct ReportInput {
  bool is_user_report = false;
  std::vector<InfoField> info;
  std::vector<ReportBlock> blocks;
  RecordedInstants recorded;  // of "Start Time Job" and "End Time Job"

  const std::string* InfoValue(std::string_view label) const;
};

// Parses the text of an input file (CR LF or LF line ends). Lines outside the markers are
// passed over. Texts come out as valid UTF-8; paths are kept byte for byte. Returns nothing, with
// `error` set, when the text has no "<ReportInfo>" line.
std::optional<ReportInput> ParseReportInput(std::string_view text, std::string& error);

// Reads and parses the file at `path`, only when it is a regular file itself (no link, FIFO or
// device; see OpenRegularFile).
std::optional<ReportInput> ReadReportInput(const std::string& path, std::string& error);

}  // namespace zeljob::repbuilder
