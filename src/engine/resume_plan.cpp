#include "engine/resume_plan.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <unordered_map>

#include "engine/iso_time.h"
#include "engine/job_run.h"
#include "engine/run_record_reader.h"
#include "engine/skip_repeat.h"
#include "engine/status_file.h"
#include "engine/stop_request.h"
#include "engine/text_rules.h"
#include "platform/process_probe.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;

constexpr int kLeftoverPollMs = 200;

ReusedLine ReuseOf(const RecordLine& l, const ResumePlan& plan) {
  ReusedLine r;
  r.start = l.start;
  r.end = l.end;
  r.log_file = l.log_file;
  r.status_file = l.status_file;
  r.summary_file = l.summary_file;
  // A line the resumed run took over itself still comes from the run that ran it.
  r.from_run_id = l.taken_from_run_id.empty() ? plan.run_id : l.taken_from_run_id;
  r.from_record = l.taken_from_run_id.empty() ? plan.record_path : l.taken_from_record;
  return r;
}

// True when the status file was written for the resumed run itself (a tool line's, in its
// folder under its run id), so that what it says belongs to that run and to nothing older.
bool OwnStatusFile(const RecordLine& line, const ResumePlan& plan) {
  if (line.status_file.empty()) return false;
  const fs::path status(line.status_file);
  return status.parent_path() == fs::path(plan.record_path).parent_path() &&
         status.filename().string().rfind(plan.run_id + "_", 0) == 0;
}

}  // namespace

bool FindRunRecord(const std::string& path, std::string& record_path, std::string& reason) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st)) {
    reason = "\"" + path + "\" does not exist";
    return false;
  }
  if (!fs::is_directory(st)) {
    record_path = fs::absolute(path, ec).lexically_normal().string();
    return true;
  }
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(path, ec)) {
    const std::string name = entry.path().filename().string();
    const std::string suffix = kRunRecordSuffix;
    if (name.size() > suffix.size() && name[0] != '.' &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      found.push_back(name);
  }
  if (found.size() == 1) {
    record_path = (fs::absolute(path, ec) / found[0]).lexically_normal().string();
    return true;
  }
  if (found.empty()) {
    reason = "the folder \"" + path + "\" holds no run record (*" + kRunRecordSuffix + ")";
  } else {
    std::sort(found.begin(), found.end());
    reason = "the folder \"" + path + "\" holds " + std::to_string(found.size()) +
             " run records, name one of them:";
    for (const std::string& name : found) reason += " " + name;
  }
  return false;
}

bool RecordedRunStillGoing(const std::string& host, const std::string& boot_id, pid_t pid,
                           std::uint64_t pid_start) {
  if (host != HostName() || (!boot_id.empty() && boot_id != BootId())) return false;
  const std::optional<std::uint64_t> ticks = ProcessStartTicks(pid);
  return ticks && (pid_start == 0 || *ticks == pid_start);
}

ResumeRefusal LoadResumePlan(const std::string& record_path, ResumePlan& plan,
                             std::string& reason) {
  RunRecord record;
  if (!ReadRunRecord(record_path, record, reason)) return ResumeRefusal::kNotResumable;
  const std::string what = "\"" + record_path + "\" ";
  plan.record_path = record_path;
  plan.run_id = record.run_id;
  plan.job_file = record.job_file;
  if (plan.job_file.empty()) {
    reason = what + "names no job file";
    return ResumeRefusal::kNotResumable;
  }
  if (record.state == "running") {
    const auto pid = static_cast<pid_t>(record.pid);
    if (RecordedRunStillGoing(record.host, record.boot_id, pid, record.pid_start)) {
      reason = "the run " + plan.run_id + " of " + what + "is still going (pid " +
               std::to_string(pid) + " on " + record.host + ")";
      return ResumeRefusal::kNotResumable;
    }
    plan.crashed = true;
  }
  const std::vector<std::int32_t> roots = JobLinesOf(record.lines);
  for (std::size_t i = 0; i < record.lines.size(); ++i) {
    const RecordLine& l = record.lines[i];
    if (l.state != "ok" && l.state != "reused") continue;
    // The line's own outcome first; else the first retry copy that ended OK.
    if (l.original_number == 0 || plan.reused.count(roots[i]) == 0)
      plan.reused[roots[i]] = ReuseOf(l, plan);
  }
  for (std::size_t i = 0; i < record.lines.size(); ++i) {
    RecordLine& l = record.lines[i];
    if (l.state != "running" && l.state != "waiting") continue;
    if (plan.reused.count(roots[i]) != 0) continue;
    l.original_number = roots[i];  // from here on: the job line it counts for
    plan.unsettled.push_back(std::move(l));
  }
  return ResumeRefusal::kNone;
}

void SettleLines(ResumePlan& plan) {
  std::vector<RecordLine> still;
  for (RecordLine& l : plan.unsettled) {
    const std::int32_t root = l.original_number;
    if (plan.reused.count(root) != 0) continue;
    if (OwnStatusFile(l, plan) && EqualsLoosely(ReadStatusLine(l.status_file), "ok")) {
      // It ended OK after the record was last written: its status file is its outcome.
      ReusedLine r = ReuseOf(l, plan);
      struct stat st {};
      if (::stat(l.status_file.c_str(), &st) == 0) {
        const auto when = WallTime(std::chrono::seconds(st.st_mtim.tv_sec) +
                                   std::chrono::nanoseconds(st.st_mtim.tv_nsec));
        r.end = IsoTime(std::chrono::time_point_cast<WallTime::duration>(when));
        if (r.start.empty()) r.start = r.end;
      }
      plan.reused[root] = std::move(r);
      continue;
    }
    still.push_back(std::move(l));
  }
  plan.unsettled = std::move(still);
}

void FindLeftoverTools(ResumePlan& plan) {
  SettleLines(plan);
  std::unordered_map<std::string, std::int32_t> root_of_status;
  for (const RecordLine& l : plan.unsettled) {
    if (!l.status_file.empty()) root_of_status.emplace(l.status_file, l.original_number);
  }
  plan.leftovers.clear();
  if (root_of_status.empty()) return;
  for (const ProcessWithArgument& p : ProcessesWithArgument(
           [&](std::string_view arg) { return root_of_status.count(std::string(arg)) != 0; })) {
    plan.leftovers.push_back({root_of_status[p.argument], p.pid, p.start_ticks, p.argument});
  }
}

bool AwaitLeftoverTools(ResumePlan& plan, StopRequest* stop,
                        const std::function<void(const LeftoverTool&)>& waiting) {
  for (const LeftoverTool& tool : plan.leftovers) {
    if (waiting) waiting(tool);
  }
  for (;;) {
    bool any = false;
    for (const LeftoverTool& tool : plan.leftovers) {
      const std::optional<std::uint64_t> ticks = ProcessStartTicks(tool.pid);
      if (ticks && *ticks == tool.start_ticks) any = true;
    }
    if (!any) break;
    if (stop != nullptr && stop->Requested()) return false;
    // Not our children: nothing wakes us when they end, so look again shortly.
    pollfd wake{stop != nullptr ? stop->WakeDescriptor() : -1, POLLIN, 0};
    ::poll(&wake, 1, kLeftoverPollMs);
  }
  plan.leftovers.clear();
  SettleLines(plan);
  return true;
}

std::string TakenFromText(const ReusedLine& line) {
  return "the earlier run " + line.from_run_id + " (" + line.from_record + ")";
}

void ApplyResumePlan(const ResumePlan& plan, JobRun& run) {
  std::vector<clsJobLine*> reused;
  for (const clsJobLines::LinePtr& line : run.lines) {
    auto it = plan.reused.find(line->JobLineNr());
    if (it == plan.reused.end()) continue;
    const ReusedLine& r = it->second;
    line->SetErrorOccured(false);
    line->SetIsSkipped(false);
    line->SetStartingTime(ReportStampOfIso(r.start));
    line->SetStopTime(ReportStampOfIso(r.end));
    run.earlier[line.get()] = {r.log_file, r.summary_file, TakenFromText(r)};
    run.MarkDone(*line);
    run.Events().LineReused(*line, TakenFromText(r));
    reused.push_back(line.get());
  }
  // Done and OK for the rules too: what they skipped on success stays skipped.
  for (clsJobLine* line : reused) SkipJobLines(line->Lists().skip_on_success, run);
}

}  // namespace zeljob
