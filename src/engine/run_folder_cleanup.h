// Run folders that are cleaned up: after a run's reports, the run folders of the same job file
// in its log file directory beyond the job's KeepRuns (the newest kept) or older than its
// KeepDays are removed. Only folders that are surely this job's are touched: a real folder (no
// link) of the user the program runs as, named like a run folder, whose every run record passes
// the record rule and names this job file, and whose runs have all ended.
#pragma once

#include <cstdint>
#include <string>

#include "util/iso_time.h"

namespace zeljob {

class RunEvents;

struct RunFolderCleanup {
  std::string log_folder;      // the job's log file directory as the run took it
  std::string job_file;        // absolute, as the run records name it
  std::string own_run_folder;  // this run's, never removed; it counts as the newest
  std::int32_t keep_runs = 0;  // 0: no limit
  std::int32_t keep_days = 0;  // 0: no limit
  WallTime now;
};

// Removes what the limits leave over and tells `events` of each folder, removed or not (a
// folder that could not be removed, with the reason; nothing else changes then).
void CleanUpRunFolders(const RunFolderCleanup& cleanup, RunEvents& events);

// Removes the folder `name` in the folder `parent_fd` and everything in it without following a
// link anywhere (a link is removed as a name, never its target). False with the reason.
bool RemoveFolderTree(int parent_fd, const std::string& name, std::string& reason);

// Which run removed the run folder `run_folder`, as the records in the other run folders beside
// it name it: "the run folder <folder>/ was removed by the run TarkJob~12 (beyond KeepRuns 5)";
// empty when none says so. For a resume or a listing that asks for a run that is gone.
std::string WhoRemoved(const std::string& run_folder);

}  // namespace zeljob
