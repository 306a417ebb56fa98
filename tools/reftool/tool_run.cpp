/*
 * Carries out one run of the tool: it reports "running", works by sleeping, writes the log and the
 * summary, and puts the result in the status file last. A reader who sees the result therefore
 * finds the other files already written. The run counter can turn the asked outcome into a failure
 * along the way. Each status write replaces the whole file by a rename.
 */
#include "tool_run.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <thread>

#include "util/local_time.h"

namespace zeljob::reftool {
namespace {

std::string Now() {
  const std::tm local = LocalTimeNow();
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// Written beside the file and renamed into place, so that a reader sees the old first line or
// the new one, never a half-written file.
bool WriteStatus(const std::string& path, const std::string& line) {
  // In the same folder, so the rename stays within one file system; the process id keeps the
  // temporary files of parallel runs apart.
  const std::string tmp = path + ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    // An empty line makes an empty file, not a blank line.
    out << line << (line.empty() ? "" : "\r\n");
    // A failed write, such as on a full disk, shows up here, before the rename could replace the
    // good file.
    if (!out.flush()) return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

// Counts this run in the counter file; 0 when the file cannot be used.
int CountRun(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  flock(fd, LOCK_EX);  // parallel lines may share one counter
  char buffer[32] = {};
  // One byte is left as the terminator atoi needs. The lock is held until close, so reading and
  // writing back are one step for other runs.
  const ssize_t n = pread(fd, buffer, sizeof buffer - 1, 0);
  const int runs = (n > 0 ? std::atoi(buffer) : 0) + 1;
  const std::string text = std::to_string(runs) + "\n";
  if (ftruncate(fd, 0) != 0 ||
      pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
    close(fd);
    return 0;
  }
  close(fd);
  return runs;
}

const char* OutcomeWord(Outcome outcome) {
  switch (outcome) {
    case Outcome::Ok:
      return "ok";
    case Outcome::Failure:
      return "failure";
    case Outcome::NoStatus:
      return "nostatus";
    case Outcome::Running:
      return "running";
    case Outcome::Empty:
      return "empty";
    case Outcome::Crash:
      return "crash";
  }
  return "ok";
}

}  // namespace

// `o` must come from parsing these same `args`, since o.secret is indexed by their positions.
// Option errors are printed but do not stop the run.
int RunTool(const std::string& tool_name, const std::vector<std::string>& args,
            const ToolOptions& o) {
  for (const std::string& error : o.errors)
    std::fprintf(stderr, "%s: %s\n", tool_name.c_str(), error.c_str());
  // Decided from the asked outcome, before the counter can change it: with nostatus, even a run
  // that the counter fails writes no status.
  const bool write_status = o.outcome != Outcome::NoStatus && !o.status_file.empty();
  if (write_status && !WriteStatus(o.status_file, "running")) {
    std::fprintf(stderr, "%s: cannot write the status file %s\n", tool_name.c_str(),
                 o.status_file.c_str());
    return 2;
  }

  std::string log = tool_name + " started " + Now() + "\r\n";
  log += "arguments:";
  for (std::size_t i = 0; i < args.size(); ++i) {
    // LoggedValue changes its value just when the argument before it names a password, so a
    // difference marks this one as secret.
    const bool secret = o.secret[i] || (i > 0 && LoggedValue(args[i - 1], args[i]) != args[i]);
    log += " [" + (secret ? std::string("******") : LoggedArgument(args[i])) + "]";
  }
  log += "\r\n";
  for (const std::string& f : o.foreign) log += "job option accepted: " + f + "\r\n";
  // Shows that the line ran as a cluster job, and which one.
  if (const char* job = std::getenv("SLURM_JOB_ID"))
    log += "SLURM_JOB_ID " + std::string(job) + "\r\n";

  Outcome outcome = o.outcome;
  std::optional<std::string> status_text = o.status_text;
  if (o.fail_until > 0) {
    // A missing or unusable counter gives 0, which is below any limit and so fails. With
    // -failuntil 3, runs 1 and 2 fail and run 3 gets the asked outcome.
    const int run = o.counter_file.empty() ? 0 : CountRun(o.counter_file);
    log += "run " + std::to_string(run) + " of the counter " + o.counter_file + "; ok from run " +
           std::to_string(o.fail_until) + "\r\n";
    if (run < o.fail_until) {
      outcome = Outcome::Failure;
      // A -status text would otherwise take the place of "failure" in the result.
      status_text.reset();
    }
  }

  std::this_thread::sleep_for(std::chrono::milliseconds(o.sleep_ms));
  log += "worked " + std::to_string(o.sleep_ms) + " ms\r\n";

  // Padding up to the asked size, in lines a log viewer can show.
  const std::size_t target = static_cast<std::size_t>(o.log_kb) * 1024;
  // A row is 81 characters, so the padding does not pass the target: for 1 KiB, rows are added
  // while the log holds at most 943. The result line comes on top.
  for (int row = 1; log.size() + 80 < target; ++row) {
    char line[96];
    std::snprintf(line, sizeof line, "%08d extracted row %08d: %-46s\r\n", row, row,
                  "customer, order, amount, region");
    log += line;
  }
  const std::string result =
      status_text ? *status_text
                  : std::string(outcome == Outcome::Empty ? "" : OutcomeWord(outcome));
  log += "result: " + (status_text ? *status_text : std::string(OutcomeWord(outcome))) + "\r\n";
  if (!o.log_file.empty()) {
    std::ofstream out(o.log_file, std::ios::binary | std::ios::trunc);
    out << log;
  }
  if (!o.summary_file.empty()) {
    std::ofstream out(o.summary_file, std::ios::binary | std::ios::trunc);
    out << tool_name << " summary " << Now() << "\r\nrows read: " << o.log_kb * 12
        << "\r\nrows written: " << o.log_kb * 12 << "\r\nresult: " << result << "\r\n";
  }

  // Placed before the last status write, so "running" stays in the file; the log and the summary
  // are already closed.
  if (outcome == Outcome::Crash) {
    rlimit none{};
    setrlimit(RLIMIT_CORE, &none);  // a crash on purpose leaves no core file behind
    std::abort();
  }
  // For Empty this replaces "running" with an empty file; for Running the first write is left to
  // stand.
  if (write_status && outcome != Outcome::Running && !WriteStatus(o.status_file, result)) {
    std::fprintf(stderr, "%s: cannot write the status file %s\n", tool_name.c_str(),
                 o.status_file.c_str());
    return 2;
  }
  if (o.linger_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(o.linger_ms));
  return o.exit_code;
}

}  // namespace zeljob::reftool
