/*
 * Turns a run record held in memory into the JSON text of its file. RunRecordText goes through the
 * record once, head first, then the lines, then the lists that may be missing, and hands one
 * JsonWriter to the Put helpers, so the order of the calls is the order of the members in the
 * text. A value that is not known is either left out with its key or written as null under its
 * key. That choice is part of the format ParseRunRecord reads back, so it must not change on one
 * side alone.
 */
#include "engine/run_record.h"

#include "util/json_writer.h"

namespace zeljob {
namespace {

// What Slurm's accounting told of a step: each member only when known.
void PutSlurm(JsonWriter& w, const std::optional<SlurmStepEnd>& slurm) {
  // Without accounting not even the key is written, so the caller has to be inside an open object
  // and must not write "slurm" itself.
  if (!slurm) return;
  const SlurmStepEnd& s = *slurm;
  w.Key("slurm");
  w.BeginObject();
  w.Key("job_id");
  w.String(s.job_id);
  // An empty text leaves out its key as well; job_id above is written whatever it holds.
  auto text = [&w](const char* key, const std::string& value) {
    if (value.empty()) return;
    w.Key(key);
    w.String(value);
  };
  text("step_id", s.step_id);
  text("node_list", s.node_list);
  text("state", s.state);
  text("cancelled_by", s.cancelled_by);
  text("exit_code", s.exit_code);
  // The test is whether a value is there, not whether it is above zero: a step of 0 seconds still
  // gets "elapsed_s": 0.
  if (s.elapsed_s) {
    w.Key("elapsed_s");
    w.Int(*s.elapsed_s);
  }
  if (s.max_rss) {
    w.Key("max_rss");
    w.Int(*s.max_rss);
  }
  w.EndObject();
}

void PutAttempt(JsonWriter& w, const RecordAttempt& a) {
  w.BeginObject();
  w.Key("attempt");
  w.Int(a.attempt);
  w.Key("start");
  w.String(a.start);
  w.Key("end");
  w.String(a.end);
  w.Key("state");
  w.String(RecordWord(a.state));
  w.Key("exit_status");
  // An exit status of 0 and no exit status are different answers: the first is written as 0, the
  // second as null. The same goes for the signal.
  if (a.exit_status)
    w.Int(*a.exit_status);
  else
    w.Null();
  w.Key("signal");
  if (a.signal)
    w.Int(*a.signal);
  else
    w.Null();
  if (!a.reason.empty()) {
    w.Key("reason");
    w.String(a.reason);
  }
  w.Key("log_file");
  w.String(a.log_file);
  PutSlurm(w, a.slurm);
  w.EndObject();
}

void PutLine(JsonWriter& w, const RecordLine& l) {
  w.BeginObject();
  w.Key("number");
  w.Int(l.number);
  w.Key("original_number");
  w.Int(l.original_number);
  w.Key("description");
  w.String(l.description);
  w.Key("type");
  w.String(l.type);
  w.Key("state");
  w.String(RecordWord(l.state));
  w.Key("start");
  w.StringOrNull(l.start);
  w.Key("end");
  w.StringOrNull(l.end);
  if (!l.reason.empty()) {
    w.Key("reason");
    w.String(l.reason);
  }
  w.Key("log_file");
  w.String(l.log_file);
  w.Key("status_file");
  w.String(l.status_file);
  if (!l.summary_file.empty()) {
    w.Key("summary_file");
    w.String(l.summary_file);
  }
  // Both members or neither: the recorder sets the group to 0 when it could not read its leader's
  // start time, and a group number alone could later belong to other processes.
  if (l.pgid > 0) {
    w.Key("pgid");
    w.Int(l.pgid);
    w.Key("pgid_start");
    w.Int(static_cast<std::int64_t>(l.pgid_start));
  }
  if (!l.taken_from_run_id.empty()) {
    w.Key("taken_from");
    w.BeginObject();
    w.Key("run_id");
    w.String(l.taken_from_run_id);
    w.Key("record");
    w.String(l.taken_from_record);
    w.EndObject();
  }
  // The list is there only for a line with kept attempts; the line's own members above then
  // describe its latest one.
  if (!l.attempts.empty()) {
    w.Key("attempts");
    w.BeginArray();
    for (const RecordAttempt& a : l.attempts) PutAttempt(w, a);
    w.EndArray();
  }
  PutSlurm(w, l.slurm);
  w.EndObject();
}

void PutReport(JsonWriter& w, const char* name, const RecordReport& r) {
  w.Key(name);
  w.BeginObject();
  w.Key("path");
  w.String(r.path);
  w.Key("made");
  w.Bool(r.made);
  w.EndObject();
}

void PutRemovedRun(JsonWriter& w, const RecordRemovedRun& r) {
  w.BeginObject();
  w.Key("run_folder");
  w.String(r.run_folder);
  w.Key("run_ids");
  w.BeginArray();
  for (const std::string& id : r.run_ids) w.String(id);
  w.EndArray();
  w.Key("start");
  w.String(r.start);
  w.Key("removed");
  w.Bool(r.removed);
  w.Key("reason");
  w.String(r.reason);
  w.EndObject();
}

}  // namespace

std::string RunRecordText(const RunRecord& r) {
  JsonWriter w;
  // A rough size to save the text from growing step by step, not a limit: 100 lines reserve 512 +
  // 40000 = 40512 bytes.
  w.Reserve(512 + r.lines.size() * 400);
  w.BeginObject();
  w.Key("format");
  w.String(kRunRecordFormat);
  w.Key("version");
  w.Int(kRunRecordVersion);
  w.Key("run_id");
  w.String(r.run_id);
  w.Key("job_file");
  w.String(r.job_file);
  w.Key("job_description");
  w.String(r.job_description);
  w.Key("host");
  w.String(r.host);
  w.Key("boot_id");
  w.String(r.boot_id);
  w.Key("pid");
  w.Int(r.pid);
  w.Key("pid_start");
  w.Int(static_cast<std::int64_t>(r.pid_start));
  w.Key("executor");
  w.String(r.executor);
  w.Key("start");
  w.String(r.start);
  w.Key("end");
  w.StringOrNull(r.end);
  w.Key("reported_end");
  w.StringOrNull(r.reported_end);
  w.Key("state");
  w.String(r.state);
  w.Key("result");
  w.StringOrNull(r.result);
  w.Key("exit_status");
  if (r.exit_status)
    w.Int(*r.exit_status);
  else
    w.Null();
  w.Key("run_folder");
  w.String(r.run_folder);
  w.Key("reports");
  w.BeginObject();
  PutReport(w, "admin", r.admin_report);
  PutReport(w, "user", r.user_report);
  w.EndObject();
  w.Key("resumes");
  // The key stays in both cases, null for a run that resumes no other; the run id alone decides,
  // so a record path without one is not written.
  if (r.resumes_run_id.empty()) {
    w.Null();
  } else {
    w.BeginObject();
    w.Key("run_id");
    w.String(r.resumes_run_id);
    w.Key("record");
    w.String(r.resumes_record);
    w.EndObject();
  }
  w.Key("lines");
  w.BeginArray();
  for (const RecordLine& line : r.lines) PutLine(w, line);
  w.EndArray();
  if (!r.notifications.empty()) {
    w.Key("notifications");
    w.BeginArray();
    for (const RecordNotification& n : r.notifications) {
      w.BeginObject();
      w.Key("what");
      w.String(n.what);
      w.Key("to");
      w.String(n.to);
      w.Key("sent");
      w.Bool(n.sent);
      if (!n.reason.empty()) {
        w.Key("reason");
        w.String(n.reason);
      }
      w.EndObject();
    }
    w.EndArray();
  }
  if (!r.removed_runs.empty()) {
    w.Key("removed_runs");
    w.BeginArray();
    for (const RecordRemovedRun& removed : r.removed_runs) PutRemovedRun(w, removed);
    w.EndArray();
  }
  w.EndObject();
  std::string text = w.Take();
  text += '\n';
  return text;
}

}  // namespace zeljob
