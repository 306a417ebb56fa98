#include "engine/resume_plan.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <unordered_map>

#include "engine/earlier_files.h"
#include "engine/job_run.h"
#include "engine/skip_repeat.h"
#include "engine/status_file.h"
#include "engine/stop_request.h"
#include "platform/process_probe.h"
#include "util/iso_time.h"
#include "util/text_rules.h"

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
  const fs::path folder = fs::path(plan.record_path).parent_path();
  std::string why;
  return status.parent_path() == folder &&
         status.filename().string().rfind(plan.run_id + "_", 0) == 0 &&
         MayTakeEarlierFile(line.status_file, folder.string(), why);
}

// Whether the new run may take the earlier run's files of a reused line; else why not.
bool MayTakeFiles(const ReusedLine& r, const LineRun& line, std::string& why) {
  struct File {
    const char* what;
    const std::string& earlier;
    const std::string& own;
  };
  const std::string folder = fs::path(r.from_record).parent_path().string();
  for (const File& f : {File{"log file", r.log_file, line.spec.log_file},
                        File{"status file", r.status_file, line.spec.status_file},
                        File{"summary file", r.summary_file, line.spec.summary_file}}) {
    // The job's own choice (a User Batchfile line's files) is the same in the new run.
    if (f.earlier == f.own) continue;
    std::string reason;
    if (!MayTakeEarlierFile(f.earlier, folder, reason)) {
      why = std::string("its ") + f.what + ": " + reason;
      return false;
    }
  }
  return true;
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
    // A path that is no folder is taken as the record whatever its name; LoadResumePlan checks the
    // content.
    record_path = fs::absolute(path, ec).lexically_normal().string();
    return true;
  }
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(path, ec)) {
    const std::string name = entry.path().filename().string();
    const std::string suffix = kRunRecordSuffix;
    // Hidden files are passed over, and so is a name that consists of the suffix alone.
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
    // Folder order is arbitrary; sorting gives the same message each time.
    std::sort(found.begin(), found.end());
    reason = "the folder \"" + path + "\" holds " + std::to_string(found.size()) +
             " run records, name one of them:";
    for (const std::string& name : found) reason += " " + name;
  }
  return false;
}

bool RecordedRunStillGoing(const std::string& host, const std::string& boot_id, pid_t pid,
                           std::uint64_t pid_start) {
  // A pid means something only on its own host and within one boot, so any other record counts as
  // not going. A record without a boot id skips that part of the test.
  if (host != HostName() || (!boot_id.empty() && boot_id != BootId())) return false;
  const std::optional<std::uint64_t> ticks = ProcessStartTicks(pid);
  // The start time tells the run from a later process that got the same pid. A recorded start of 0
  // means unknown, and then a live pid is enough.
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
  struct stat st {};
  plan.owner = ::lstat(record_path.c_str(), &st) == 0 ? st.st_uid : ::geteuid();
  plan.same_boot =
      record.host == HostName() && !record.boot_id.empty() && record.boot_id == BootId();
  plan.run_start_ticks = record.pid_start;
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
    if (l.state != LineState::Ok && l.state != LineState::Reused) continue;
    // The line's own outcome first; else the first retry copy that ended OK.
    if (l.original_number == 0 || plan.reused.count(roots[i]) == 0)
      plan.reused[roots[i]] = ReuseOf(l, plan);
  }
  for (std::size_t i = 0; i < record.lines.size(); ++i) {
    RecordLine& l = record.lines[i];
    if (l.state != LineState::Running && l.state != LineState::Waiting) continue;
    if (plan.reused.count(roots[i]) != 0) continue;
    l.original_number = roots[i];  // from here on: the job line it counts for
    plan.unsettled.push_back(std::move(l));
  }
  return ResumeRefusal::kNone;
}

// Can be called repeatedly: settled lines leave the list and the others stay for the next call.
void SettleLines(ResumePlan& plan) {
  std::vector<RecordLine> still;
  for (RecordLine& l : plan.unsettled) {
    const std::int32_t root = l.original_number;
    // Another try of the same job line may have settled it earlier in this very loop.
    if (plan.reused.count(root) != 0) continue;
    if (OwnStatusFile(l, plan) && EqualsLoosely(ReadStatusLine(l.status_file), "ok")) {
      // It ended OK after the record was last written: its status file is its outcome.
      ReusedLine r = ReuseOf(l, plan);
      struct stat st {};
      // The status file's last change stands in for the end time the record lacks. If stat fails,
      // the recorded times stay as they are.
      if (::stat(l.status_file.c_str(), &st) == 0) {
        const auto when = WallTime(std::chrono::seconds(st.st_mtim.tv_sec) +
                                   std::chrono::nanoseconds(st.st_mtim.tv_nsec));
        r.end = IsoTime(std::chrono::time_point_cast<WallTime::duration>(when));
        // A line recorded as waiting may have no start; it is then shown as starting and ending at
        // the same moment.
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
  plan.leftovers.clear();
  // Only what that run can have started: processes of the record's user on this host since
  // this boot, started after the run began. A record without its run's start time names none.
  if (!plan.same_boot || plan.run_start_ticks == 0) return;
  std::unordered_map<std::string, std::int32_t> root_of_status;
  std::unordered_map<pid_t, std::uint64_t> groups;  // process group: its leader's start
  std::unordered_map<pid_t, std::int32_t> root_of_group;
  for (const RecordLine& l : plan.unsettled) {
    if (!l.status_file.empty()) root_of_status.emplace(l.status_file, l.original_number);
    if (l.pgid > 0 && l.pgid_start >= plan.run_start_ticks) {
      groups.emplace(static_cast<pid_t>(l.pgid), l.pgid_start);
      root_of_group.emplace(static_cast<pid_t>(l.pgid), l.original_number);
    }
  }
  std::map<std::int32_t, std::size_t> entry_of_line;
  if (!root_of_status.empty()) {
    for (const ProcessWithArgument& p : ProcessesWithArgument(
             [&](std::string_view arg) { return root_of_status.count(std::string(arg)) != 0; })) {
      if (p.uid != plan.owner || p.start_ticks < plan.run_start_ticks) continue;
      const std::int32_t number = root_of_status[p.argument];
      entry_of_line.emplace(number, plan.leftovers.size());
      plan.leftovers.push_back({number, p.pid, p.start_ticks, p.argument, 0, 0});
    }
  }
  for (const pid_t group : SurvivingGroups(groups, plan.owner)) {
    const std::int32_t number = root_of_group[group];
    auto it = entry_of_line.find(number);
    if (it != entry_of_line.end() && plan.leftovers[it->second].pgid == 0) {
      plan.leftovers[it->second].pgid = group;
      plan.leftovers[it->second].pgid_start = groups[group];
    } else {
      plan.leftovers.push_back({number, 0, 0, {}, group, groups[group]});
    }
  }
}

std::vector<pid_t> SurvivingGroups(const std::unordered_map<pid_t, std::uint64_t>& groups,
                                   uid_t owner) {
  std::set<pid_t> alive, other;
  if (groups.empty()) return {};
  for (const GroupMember& m :
       ProcessesInGroups([&](pid_t group) { return groups.count(group) != 0; })) {
    const std::uint64_t leader_start = groups.at(m.pgid);
    // A leader of that pid with another start time leads a new group of the same number: the
    // old one had ended before its number could be taken again.
    if (m.pid == m.pgid && m.start_ticks != leader_start) {
      other.insert(m.pgid);
    } else if (m.uid == owner && m.start_ticks >= leader_start) {
      alive.insert(m.pgid);
    }
  }
  std::vector<pid_t> out;
  for (const pid_t group : alive) {
    if (other.count(group) == 0) out.push_back(group);
  }
  return out;
}

bool AwaitLeftoverTools(ResumePlan& plan, StopRequest* stop,
                        const std::function<void(const LeftoverTool&)>& waiting) {
  for (const LeftoverTool& tool : plan.leftovers) {
    if (waiting) waiting(tool);
  }
  std::unordered_map<pid_t, std::uint64_t> groups;
  for (const LeftoverTool& tool : plan.leftovers) {
    if (tool.pgid != 0) groups.emplace(tool.pgid, tool.pgid_start);
  }
  for (;;) {
    bool any = !SurvivingGroups(groups, plan.owner).empty();
    for (const LeftoverTool& tool : plan.leftovers) {
      if (tool.pid == 0) continue;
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
  std::vector<LineRun*> reused;
  for (LineRun& line : run.lines) {
    auto it = plan.reused.find(line.spec.number);
    if (it == plan.reused.end()) continue;
    const ReusedLine& r = it->second;
    std::string why;
    if (!MayTakeFiles(r, line, why)) {
      run.Events().LineNotReused(line, TakenFromText(r), why);
      continue;
    }
    line.start = ReportStampOfIso(r.start);
    line.stop = ReportStampOfIso(r.end);
    line.earlier = EarlierRun{r.log_file, r.summary_file, TakenFromText(r)};
    run.MarkDone(line, LineState::Reused);
    run.Events().LineReused(line, TakenFromText(r));
    reused.push_back(&line);
  }
  // Done and OK for the rules too: what they skipped on success stays skipped.
  for (LineRun* line : reused) SkipJobLines(line->spec.skip_on_success.numbers, run);
}

}  // namespace zeljob
