// Resuming a run from its run record: which job lines ended OK there (they are not started
// again), which tools the earlier run left running, and whether the record may be resumed at
// all (a run still going, or no record of ours, may not).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/resume_lock.h"
#include "engine/run_record.h"

namespace zeljob {

struct JobRun;
class StopRequest;

// A line of the job that ended OK in the resumed run (itself or a retry copy): what the new
// run shows for it.
struct ReusedLine {
  std::string start, end;  // ISO 8601
  std::string log_file, status_file, summary_file;
  std::string from_run_id, from_record;  // the run that ran it
};

// What a line of the resumed run left running: its tool (found by its status file in its
// arguments), the process group its program led, or both.
struct LeftoverTool {
  std::int32_t number = 0;  // the job line it belongs to
  pid_t pid = 0;            // 0: no tool found by its arguments
  std::uint64_t start_ticks = 0;
  std::string status_file;
  pid_t pgid = 0;  // 0: no group of the line's that still has processes
  std::uint64_t pgid_start = 0;
};

struct ResumePlan {
  std::string record_path;  // absolute
  std::string run_id;
  std::string job_file;
  bool crashed = false;                       // the record says running, and its run is gone
  std::map<std::int32_t, ReusedLine> reused;  // by job line number
  // The record's lines that had not ended when it was written last (running or waiting):
  // their status files, in the resumed run's folder, may tell that they ended OK since.
  std::vector<RecordLine> unsettled;
  std::vector<LeftoverTool> leftovers;
  // Held by a resume that outlives the call that planned it (the editor's run), so that no
  // second resume of the record starts while this one goes.
  std::shared_ptr<ResumeLock> lock;
  // Whose processes that run's are, and since when: the record's owner, on this host and boot,
  // from the start time of the run's process (clock ticks since boot; 0: not known).
  uid_t owner = 0;
  bool same_boot = false;
  std::uint64_t run_start_ticks = 0;
};

// How a resume was refused.
enum class ResumeRefusal {
  kNone,
  kNoRecord,      // no such file, or a folder without exactly one record (exit status 3)
  kNotResumable,  // no record of ours, or its run still goes (exit status 2)
};

// The record of `path`: the file itself, or the one "*_Run.json" in a folder. False with the
// reason (naming the records found) when there is none or more than one.
bool FindRunRecord(const std::string& path, std::string& record_path, std::string& reason);

// Whether the run a record names as "running" still goes: its process is alive on this host,
// since the same boot, with the same start time.
bool RecordedRunStillGoing(const std::string& host, const std::string& boot_id, pid_t pid,
                           std::uint64_t pid_start);

// Reads the record and plans the resume. Refused when it is no ZelJob run record of version
// kRunRecordVersion, or when its run is still going on this host (same pid, same start time).
ResumeRefusal LoadResumePlan(const std::string& record_path, ResumePlan& plan, std::string& reason);

// Looks for what unsettled lines left running: a live process whose argv names the line's
// status file, and the process group the line's program led while it still has a process.
// Only processes of the record's owner that started after that run began count, so that
// nobody else's process can keep a resume waiting.
void FindLeftoverTools(ResumePlan& plan);

// Of the process groups `groups` (each with its leader's start time), those that still have a
// process of `owner` that started with its leader or later; a group whose number a new leader
// has taken since has ended.
std::vector<pid_t> SurvivingGroups(const std::unordered_map<pid_t, std::uint64_t>& groups,
                                   uid_t owner);

// Waits until every leftover tool and group has ended, calling `waiting` once for each first; false
// when a stop was requested meanwhile. Then settles the unsettled lines by their status files.
bool AwaitLeftoverTools(ResumePlan& plan, StopRequest* stop,
                        const std::function<void(const LeftoverTool&)>& waiting);

// An unsettled line whose status file in the resumed run's folder now says OK ends OK there.
void SettleLines(ResumePlan& plan);

// Marks the lines of `run` (as prepared) that the plan reuses as done and OK, with the times,
// files and origin of the earlier run; then applies their skip-on-success lists.
void ApplyResumePlan(const ResumePlan& plan, JobRun& run);

// The report's note on a reused line: where it comes from.
std::string TakenFromText(const ReusedLine& line);

}  // namespace zeljob
