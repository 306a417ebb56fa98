/*
 * Corrects a finished run's record by reading it whole, changing the lines still marked running
 * that the caller reports as ended, and writing it all back through RunRecordFile. A record that
 * needs no change is left untouched and counts as success.
 */
#include "engine/left_lines_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/run_record.h"
#include "engine/run_record_file.h"
#include "util/iso_time.h"

namespace zeljob {

bool RecordLeftLinesEnded(const std::string& record_path, const std::vector<EndedLeftLine>& ended,
                          std::string& why) {
  if (ended.empty()) return true;
  RunRecord record;
  // Read back through the rule every reader applies: only the run's own record is rewritten.
  if (!ReadRunRecord(record_path, record, why)) return false;
  const std::string now = IsoTimeNow();
  bool changed = false;
  for (RecordLine& line : record.lines) {
    // A line with any other state keeps it, so repeating the call with the same lines changes
    // nothing more.
    if (line.state != LineState::Running) continue;
    for (const EndedLeftLine& e : ended) {
      if (e.number != line.number) continue;
      line.state = LineState::Ended;
      line.end = now;
      // A line recorded without a start gets the end time for both, so it never has an end alone.
      if (line.start.empty()) line.start = now;
      line.reason = "stopped: ended after the run (" + e.how + ")";
      changed = true;
    }
  }
  if (!changed) return true;
  const std::size_t slash = record_path.rfind('/');
  // A path without a slash is taken in the current folder: "run.json" gives "./" and "run.json".
  const std::string folder = slash == std::string::npos ? "./" : record_path.substr(0, slash + 1);
  const std::string name = record_path.substr(slash == std::string::npos ? 0 : slash + 1);
  struct stat st {};
  if (::lstat(record_path.c_str(), &st) != 0) {
    why = record_path + ": " + std::strerror(errno);
    return false;
  }
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) {
    why = folder + ": " + std::strerror(errno);
    return false;
  }
  // The new file is given the permission bits of the present one.
  RunRecordFile file(dir, folder, name, st.st_mode & 07777);
  file.ReplaceExisting();
  const bool written = file.Write(RunRecordText(record), true, why);
  ::close(dir);
  if (!written) why = "the run record " + record_path + ": " + why;
  return written;
}

}  // namespace zeljob
