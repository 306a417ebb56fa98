/*
 * Turns a finished run record into the notice texts: a mail subject, a plain-text mail body and a
 * JSON body. Both bodies walk the record's lines in order, keep those that IsFailedForNotice
 * accepts, and go on counting past kNoticeMaxLines so that the total stays right when the list is
 * cut. The mail flattens job texts with OneLineText, while the JSON hands them to the writer as
 * they stand. Nothing is sent or stored here.
 */
#include "engine/run_notice.h"

#include "platform/one_line_text.h"
#include "util/json_writer.h"

namespace zeljob {
namespace {

std::string LineName(const RecordLine& line) {
  std::string name = "line " + std::to_string(line.number);
  if (line.original_number != 0)
    name += " (retry copy of line " + std::to_string(line.original_number) + ")";
  return name + " \"" + OneLineText(line.description) + "\" (" + OneLineText(line.type) + ")";
}

void PutReport(std::string& out, const char* which, const RecordReport& report) {
  // An empty path means there is no report to name, so a record without reports leaves the
  // "Reports:" heading with nothing under it.
  if (report.path.empty()) return;
  out += std::string("  ") + which + ": " + OneLineText(report.path) +
         (report.made ? "" : " (NOT made)") + "\n";
}

// Unlike PutReport, this writes the object for an empty path too, so a reader finds both report
// keys in any notice.
void PutJsonReport(JsonWriter& w, const char* name, const RecordReport& report) {
  w.Key(name);
  w.BeginObject();
  w.Key("path");
  w.String(report.path);
  w.Key("made");
  w.Bool(report.made);
  w.EndObject();
}

}  // namespace

// The one filter for both bodies: a state added here shows up in the mail and in the webhook
// alike.
bool IsFailedForNotice(LineState state) {
  return state == LineState::Failed || state == LineState::FailedToStart ||
         state == LineState::Ended;
}

std::string NoticeSubject(const RunRecord& record) {
  return "ZelJob: " + OneLineText(record.result) + ": " + OneLineText(record.job_description) +
         " on " + OneLineText(record.host);
}

std::string NoticeMailBody(const RunRecord& r, const std::string& record_path) {
  std::string out;
  out += "ZelJob: " + OneLineText(r.result) + "\n\n";
  out += "Job:         " + OneLineText(r.job_description) + "\n";
  out += "Job file:    " + OneLineText(r.job_file) + "\n";
  out += "Host:        " + OneLineText(r.host) + "\n";
  out += "Run:         " + OneLineText(r.run_id) + "\n";
  out += "Start:       " + r.start + "\n";
  out += "End:         " + r.end + "\n";
  // A record without an exit status is told as 2, here and in NoticeJson; the two must agree.
  out += "Exit status: " + std::to_string(r.exit_status.value_or(2)) + "\n";
  std::size_t failed = 0;
  // Gathered apart from `out` because the heading above these lines carries their count, which is
  // known after the loop.
  std::string lines;
  for (const RecordLine& line : r.lines) {
    if (!IsFailedForNotice(line.state)) continue;
    // The count goes up before the limit is tested: with 103 failed lines, 100 are listed and the
    // text ends with "... and 3 more".
    if (++failed > kNoticeMaxLines) continue;
    // A reason that starts with the state's word says it already.
    const std::string word(RecordWord(line.state));
    lines += "  " + LineName(line) + ": ";
    if (line.reason.rfind(word, 0) == 0)
      lines += OneLineText(line.reason);
    else
      lines += word + (line.reason.empty() ? "" : ": " + OneLineText(line.reason));
    lines += "\n";
    if (!line.log_file.empty()) lines += "    log: " + OneLineText(line.log_file) + "\n";
  }
  if (failed > 0) {
    out += "\nFailed lines (" + std::to_string(failed) + "):\n" + lines;
    if (failed > kNoticeMaxLines)
      out += "  ... and " + std::to_string(failed - kNoticeMaxLines) + " more\n";
  }
  out += "\nReports:\n";
  PutReport(out, "administrators'", r.admin_report);
  PutReport(out, "end users'", r.user_report);
  out += "\nRun folder:  " + OneLineText(r.run_folder) + "\n";
  if (!record_path.empty()) out += "Run record:  " + OneLineText(record_path) + "\n";
  return out;
}

std::string NoticeJson(const RunRecord& r, const std::string& record_path) {
  JsonWriter w;
  w.BeginObject();
  w.Key("format");
  w.String("zeljob-notification");
  w.Key("version");
  w.Int(1);
  w.Key("run_id");
  w.String(r.run_id);
  w.Key("job_file");
  w.String(r.job_file);
  w.Key("description");
  w.String(r.job_description);
  w.Key("host");
  w.String(r.host);
  w.Key("result");
  w.String(r.result);
  w.Key("exit_status");
  w.Int(r.exit_status.value_or(2));
  w.Key("start");
  w.String(r.start);
  w.Key("end");
  w.String(r.end);
  w.Key("run_folder");
  w.String(r.run_folder);
  w.Key("record");
  w.StringOrNull(record_path);
  w.Key("reports");
  w.BeginObject();
  PutJsonReport(w, "admin", r.admin_report);
  PutJsonReport(w, "user", r.user_report);
  w.EndObject();
  std::size_t failed = 0;
  w.Key("failed_lines");
  w.BeginArray();
  for (const RecordLine& line : r.lines) {
    // The order of the two tests matters: the count goes up just for failed lines, including those
    // past the limit that are not listed.
    if (!IsFailedForNotice(line.state) || ++failed > kNoticeMaxLines) continue;
    w.BeginObject();
    w.Key("number");
    w.Int(line.number);
    w.Key("original_number");
    w.Int(line.original_number);
    w.Key("description");
    w.String(line.description);
    w.Key("type");
    w.String(line.type);
    w.Key("state");
    w.String(RecordWord(line.state));
    w.Key("reason");
    w.String(line.reason);
    w.Key("log_file");
    w.String(line.log_file);
    w.EndObject();
  }
  w.EndArray();
  // Can be larger than the length of failed_lines, which is how a receiver sees that the list was
  // cut.
  w.Key("failed_lines_total");
  w.Int(static_cast<std::int64_t>(failed));
  w.EndObject();
  std::string text = w.Take();
  text += '\n';
  return text;
}

}  // namespace zeljob
