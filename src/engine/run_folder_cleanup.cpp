/*
 * Applies a job's KeepRuns and KeepDays limits to the run folders of its log folder, and can tell
 * afterwards which run removed a given folder. CleanUpRunFolders lists the log folder, lets
 * ReadJobFolder turn the records of each candidate into a JobFolder, sorts these newest first and
 * hands what exceeds a limit to RemoveFolderTree. That function and RemoveEntries call each other
 * down the tree, working on open descriptors and bare names. Each outcome goes out as a
 * RecordRemovedRun, the same kind of entry WhoRemoved searches for in the records of neighbouring
 * folders.
 */
#include "engine/run_folder_cleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "engine/resume_plan.h"
#include "engine/run_events.h"
#include "engine/run_record.h"

namespace zeljob {
namespace {

// "yyyymmdd_hhmmss", as a run names its folder.
bool IsRunFolderName(const std::string& name) {
  // Only the shape is checked, not the calendar: "99999999_999999" passes too.
  if (name.size() != 15 || name[8] != '_') return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (i != 8 && (name[i] < '0' || name[i] > '9')) return false;
  return true;
}

// Returns the whole list before the caller acts on it, so entries can be deleted without
// disturbing a directory read in progress. A folder that cannot be listed gives an empty list,
// just as an empty one does.
std::vector<std::string> Names(int dir_fd) {
  std::vector<std::string> names;
  // closedir also closes the descriptor given to fdopendir, so a duplicate is used and the
  // caller's stays open. Both share one read position, hence the rewind before reading.
  const int fd = ::dup(dir_fd);
  if (fd < 0) return names;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return names;
  }
  ::rewinddir(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

std::string RealPath(const std::string& path) {
  char real[PATH_MAX];
  return ::realpath(path.c_str(), real) != nullptr ? std::string(real) : std::string();
}

// Equal text is enough, even when the job file no longer exists. Otherwise both paths are
// resolved, so a job file reached through a link still matches; the check for an empty result
// keeps two unresolvable paths from counting as the same file.
bool SameJobFile(const std::string& recorded, const std::string& job_file) {
  if (recorded == job_file) return true;
  const std::string a = RealPath(recorded);
  return !a.empty() && a == RealPath(job_file);
}

// A run folder of this job: its runs, the newest start among them, and whether one still goes.
struct JobFolder {
  std::string name;
  std::vector<std::string> run_ids;
  std::string start;
  std::optional<double> start_seconds;
  bool going = false;
};

// The folder's runs when every record in it is a readable record of this job file; nothing for
// a folder of another job, of a run without record, or with a record that fails the rule.
std::optional<JobFolder> ReadJobFolder(const std::string& log_folder, int dir_fd,
                                       const std::string& name, const std::string& job_file) {
  const int fd = ::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const std::vector<std::string> names = Names(fd);
  ::close(fd);
  JobFolder folder;
  folder.name = name;
  const std::string suffix = kRunRecordSuffix;
  for (const std::string& entry : names) {
    // The length test comes first because the subtraction below is unsigned and would wrap for a
    // name shorter than the suffix.
    if (entry.size() <= suffix.size() || entry[0] == '.' ||
        entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    RunRecord record;
    std::string why;
    // One unreadable or foreign record rules out the whole folder, since runs started in the same
    // second can share it.
    if (!ReadRunRecord(log_folder + name + "/" + entry, record, why) ||
        !SameJobFile(record.job_file, job_file))
      return std::nullopt;
    folder.run_ids.push_back(record.run_id);
    if (folder.start < record.start || folder.start.empty()) {
      folder.start = record.start;
      folder.start_seconds = ParseIsoTime(record.start);
    }
    // The state "running" alone does not protect a folder, as a run that died may have left it in
    // its record; the recorded process must still be going as well.
    if (record.state == "running" &&
        RecordedRunStillGoing(record.host, record.boot_id, static_cast<pid_t>(record.pid),
                              record.pid_start))
      folder.going = true;
  }
  // Without a single record nothing shows whose folder this is, so it is left alone. A failed
  // listing ends here too.
  if (folder.run_ids.empty()) return std::nullopt;
  std::sort(folder.run_ids.begin(), folder.run_ids.end());
  return folder;
}

bool RemoveEntries(int dir_fd, std::string& reason, const std::string& where) {
  for (const std::string& name : Names(dir_fd)) {
    struct stat st {};
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // An entry that vanished since the listing is as good as removed.
      if (errno == ENOENT) continue;
      reason = where + name + ": " + std::strerror(errno);
      return false;
    }
    if (S_ISDIR(st.st_mode)) {
      if (!RemoveFolderTree(dir_fd, name, reason)) {
        // Each level puts its own folder in front, so a failure on "b" in "a" reads
        // "20240101_000000/a/b: ..." at the top.
        reason = where + reason;
        return false;
      }
    } else if (::unlinkat(dir_fd, name.c_str(), 0) != 0 && errno != ENOENT) {
      reason = where + name + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

}  // namespace

bool RemoveFolderTree(int parent_fd, const std::string& name, std::string& reason) {
  // O_NOFOLLOW: a link put in the folder's place is never entered.
  const int fd = ::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    reason = name + ": " +
             (errno == ELOOP || errno == ENOTDIR ? std::string("it is no folder")
                                                 : std::strerror(errno));
    return false;
  }
  const bool emptied = RemoveEntries(fd, reason, name + "/");
  ::close(fd);
  if (!emptied) return false;
  // Succeeds only on an empty folder, so a file added after the listing makes the removal fail
  // here.
  if (::unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR) != 0) {
    reason = name + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::string WhoRemoved(const std::string& run_folder) {
  std::error_code ec;
  std::string folder = std::filesystem::absolute(run_folder, ec).lexically_normal().string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::size_t slash = folder.rfind('/');
  if (ec || slash == std::string::npos) return {};
  const std::string log_folder = folder.substr(0, slash + 1);
  // Records name a removed folder with its closing '/', so it is put back for the comparison:
  // "/log/20240101_000000" is looked up as "/log/20240101_000000/" among the folders in "/log/".
  folder += '/';
  const int dir_fd = ::open(log_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return {};
  std::vector<std::string> names = Names(dir_fd);
  // The newest run that says so: a later run removes what an earlier one could not.
  std::sort(names.rbegin(), names.rend());
  std::string said;
  for (const std::string& name : names) {
    struct stat st {};
    if (!IsRunFolderName(name) || ::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(st.st_mode))
      continue;
    const int fd = ::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    const std::vector<std::string> entries = Names(fd);
    ::close(fd);
    for (const std::string& entry : entries) {
      const std::string suffix = kRunRecordSuffix;
      if (entry.size() <= suffix.size() || entry[0] == '.' ||
          entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
        continue;
      RunRecord record;
      std::string why;
      if (!ReadRunRecord(log_folder + name + "/" + entry, record, why)) continue;
      for (const RecordRemovedRun& removed : record.removed_runs) {
        // Entries of failed attempts are passed over; they name the folder as well, but with
        // `removed` false.
        if (removed.run_folder == folder && removed.removed) {
          said = "the run folder " + folder + " was removed by the run " + record.run_id + " (" +
                 removed.reason + ")";
          break;
        }
      }
      if (!said.empty()) break;
    }
    if (!said.empty()) break;
  }
  ::close(dir_fd);
  return said;
}

void CleanUpRunFolders(const RunFolderCleanup& cleanup, RunEvents& events) {
  if (cleanup.keep_runs <= 0 && cleanup.keep_days <= 0) return;
  std::error_code ec;
  std::string log_folder =
      std::filesystem::absolute(cleanup.log_folder, ec).lexically_normal().string();
  if (ec) return;
  if (log_folder.back() != '/') log_folder += '/';
  const int dir_fd = ::open(log_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return;
  std::string own = cleanup.own_run_folder;
  while (!own.empty() && own.back() == '/') own.pop_back();
  // Without any '/', rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  own = own.substr(own.rfind('/') + 1);
  std::vector<JobFolder> folders;
  bool own_here = false;
  for (const std::string& name : Names(dir_fd)) {
    if (!IsRunFolderName(name)) continue;
    struct stat st {};
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::geteuid())
      continue;
    if (name == own) {
      own_here = true;
      continue;
    }
    if (std::optional<JobFolder> folder = ReadJobFolder(log_folder, dir_fd, name, cleanup.job_file))
      folders.push_back(std::move(*folder));
  }
  // Newest first: the stamps sort as the runs started.
  std::sort(folders.begin(), folders.end(),
            [](const JobFolder& a, const JobFolder& b) { return a.name > b.name; });
  const double now = std::chrono::duration<double>(cleanup.now.time_since_epoch()).count();
  // This run's folder takes the first place. With KeepRuns 2 and older folders A, B and C, newest
  // first, A raises the count to 2, and B and C go.
  std::size_t kept = own_here ? 1 : 0;
  for (const JobFolder& folder : folders) {
    std::string why;
    // KeepRuns is tested first and so gives the reason when both limits apply. Age counts from the
    // newest recorded start, not from the folder's name: KeepDays 30 allows 2592000 seconds, and a
    // start that could not be parsed never expires.
    if (cleanup.keep_runs > 0 && kept >= static_cast<std::size_t>(cleanup.keep_runs))
      why = "beyond KeepRuns " + std::to_string(cleanup.keep_runs);
    else if (cleanup.keep_days > 0 && folder.start_seconds &&
             now - *folder.start_seconds > cleanup.keep_days * 86400.0)
      why = "older than KeepDays " + std::to_string(cleanup.keep_days);
    // A folder with a run still going stays whatever the limits say, and takes up one of the
    // KeepRuns places.
    if (why.empty() || folder.going) {
      ++kept;
      continue;
    }
    RecordRemovedRun removed{log_folder + folder.name + "/", folder.run_ids, folder.start, false,
                             why};
    std::string problem;
    removed.removed = RemoveFolderTree(dir_fd, folder.name, problem);
    // The limit stays in front of the error, so the event tells both why the folder was due and
    // what stopped its removal. The loop then goes on with the next folder.
    if (!removed.removed) removed.reason += "; not removed: " + problem;
    events.RunFolderRemoved(removed);
  }
  ::close(dir_fd);
}

}  // namespace zeljob
