/*
 * Gives the engine tests their input and their means of comparing results. Line specs become a job
 * table and then a job, and a shell script plays the program of a line and logs its runs to a
 * trace file that can be read back. Report inputs are read with their times masked to "T", so that
 * they can be compared with expected blocks built by the helpers that write the same "T". A
 * datagram socket collects event log messages through an environment variable, and an event
 * recorder turns the callbacks of a run into short texts in call order.
 */
#include "support/engine_test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace zeljob::test {

LineSpec LineOf(std::string nr) {
  LineSpec l;
  l.nr = std::move(nr);
  return l;
}
// Takes and returns the spec by value, so calls can be nested to change several fields:
// With(With(LineOf("10"), &LineSpec::wait, "5"), &LineSpec::active, "false") leaves the inner
// specs untouched.
LineSpec With(LineSpec l, std::string LineSpec::*field, std::string value) {
  l.*field = std::move(value);
  return l;
}

JobLineTable MakeTable(const std::vector<LineSpec>& lines) {
  JobLineTable table;
  // The table gets at least two rows, even for no line or one. The surplus rows are not job lines,
  // which is why the true count is set separately below: one spec gives two rows and a count of 1.
  table.Resize(std::max<std::int32_t>(2, static_cast<std::int32_t>(lines.size())));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LineSpec& l = lines[i];
    JobLineTable::Row& row = table.RowAt(static_cast<std::int32_t>(i));
    row[kColNumber] = l.nr;
    row[kColDescription] = l.description;
    row[kColType] = l.type;
    row[kColOptions] = l.options;
    row[kColWait] = l.wait;
    row[kColStopOnError] = l.stop_on_error;
    row[kColActive] = l.active;
    row[kColOwnProgram] = l.own_batch_file;
    row[kColIntLogFile] = l.int_log_file;
    row[kColIntErrFile] = l.int_err_file;
    row[kColSkipOnError] = l.skip_on_error;
    row[kColSkipOnSuccess] = l.skip_on_success;
    row[kColRepeatOnError] = l.repeat_on_error;
    row[kColRepeatOnSuccess] = l.repeat_on_success;
    row[kColTimeLimit] = l.time_limit;
    row[kColPool] = l.pool;
    row[kColRetries] = l.retries;
    row[kColRetryDelay] = l.retry_delay;
    row[kColRetryBackoff] = l.retry_backoff;
    row[kColRetryOn] = l.retry_on;
  }
  table.SetJobLineCount(static_cast<std::int16_t>(lines.size()));
  return table;
}

// Takes the count stored by MakeTable, not the number of rows, so spare rows stay out of the job.
JobSpec JobOf(const JobLineTable& table, const JobSpecHeader& header) {
  return BuildJobSpec(table, table.JobLineCount(), header);
}

std::string WriteStepScript(const TempDir& dir) {
  const std::string path = dir / "step.sh";
  // The run number k is kept in TRACE.NAME.count, so it goes on counting as long as the same trace
  // path and name are used. With the statuses "error ok", run 1 breaks out of the loop at "error",
  // run 2 at "ok", and run 3 runs off the end and keeps "ok". The sleep runs in the background so
  // that its process id can be traced as "sleeppid"; a test can then end the sleep, and the script
  // goes on to its last writes.
  WriteFile(path,
            "#!/bin/sh\n"
            "trace=$1; name=$2; secs=$3; status=$4; shift 4\n"
            "echo \"start $name $(date +%s%N)\" >> \"$trace\"\n"
            "count_file=\"$trace.$name.count\"\n"
            "n=$(cat \"$count_file\" 2>/dev/null || echo 0); n=$((n+1)); echo $n > "
            "\"$count_file\"\n"
            "i=1; text=\"\"\n"
            "for s in \"$@\"; do text=$s; [ $i -ge $n ] && break; i=$((i+1)); done\n"
            "sleep \"$secs\" & echo \"sleeppid $name $!\" >> \"$trace\"; wait $!\n"
            "echo \"end $name $(date +%s%N)\" >> \"$trace\"\n"
            "if [ \"$status\" != \"-\" ]; then printf '%s\\n' \"$text\" > \"$status\"; fi\n",
            true);
  return path;
}

std::vector<TraceEntry> ReadTrace(const std::string& path) {
  std::vector<TraceEntry> out;
  std::ifstream in(path);
  // Reading stops at the first entry that is not two words and a number, and a file that cannot be
  // opened gives an empty trace. For a "sleeppid" entry, ns holds a process id and no time.
  TraceEntry e;
  while (in >> e.what >> e.name >> e.ns) out.push_back(e);
  return out;
}

long long TraceTime(const std::vector<TraceEntry>& trace, const std::string& what,
                    const std::string& name, int k) {
  for (const TraceEntry& e : trace) {
    // k drops only when both the kind and the name match, since && stops earlier otherwise. With k
    // = 1 the first match lowers it to 0 and the second one is returned.
    if (e.what == what && e.name == name && k-- == 0) return e.ns;
  }
  return -1;
}

int TraceCount(const std::vector<TraceEntry>& trace, const std::string& what,
               const std::string& name) {
  int n = 0;
  for (const TraceEntry& e : trace) n += (e.what == what && e.name == name) ? 1 : 0;
  return n;
}

namespace {

bool Digits(const std::string& s, std::size_t at, std::size_t n) {
  // Tested first, so that a text that is too short gives false and is not read past its end.
  if (at + n > s.size()) return false;
  for (std::size_t i = at; i < at + n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// "label\t: yyyy mmm dd hh:mm:ss" -> "label\t: T"; other lines unchanged.
std::string MaskReportTime(const std::string& line) {
  // The last separator counts, so a label that itself contains one still leaves the time as the
  // value.
  const std::size_t sep = line.rfind("\t: ");
  if (sep == std::string::npos) return line;
  const std::string value = line.substr(sep + 3);
  // The month is whatever stands between index 5 and the next space, of any length but not empty.
  // In "2024 Mar 05 10:20:30" the space is found at 8 and the rest is "05 10:20:30".
  const std::size_t month_end = value.find(' ', 5);
  if (!Digits(value, 0, 4) || value.size() < 6 || value[4] != ' ' ||
      month_end == std::string::npos || month_end == 5)
    return line;
  const std::string rest = value.substr(month_end + 1);
  // The rest must be exactly 11 characters, two for the day, a space and eight for the time; this
  // test comes first because the fixed indices after it rely on it.
  if (rest.size() != 11 || !Digits(rest, 0, 2) || rest[2] != ' ' || !Digits(rest, 3, 2) ||
      rest[5] != ':' || !Digits(rest, 6, 2) || rest[8] != ':' || !Digits(rest, 9, 2))
    return line;
  return line.substr(0, sep + 3) + "T";
}

}  // namespace

void WriteRegistryFile(const std::string& path, const std::string& tools) {
  // The tools path goes in as it stands, without escaping, so it must hold no quote or backslash.
  WriteFile(path,
            "Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Varo\\VaroNexa\\Version Info]\r\n"
            "\"Current Version\"=\"5.1\"\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Varo\\VaroNexa\\5.1\\Install Info]\r\n"
            "\"Nexa_utils_path\"=\"" +
                tools + "\"\r\n");
}

std::vector<std::string> ReadReportInput(const std::string& path) {
  const std::string text = ReadFile(path);
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      // The marker makes a comparison with expected lines fail visibly when the last line lacks
      // its ending: "a\r\nb" gives "a" and "<NO CR LF>b". A lone LF does not split a line, so it
      // shows up inside the text.
      lines.push_back("<NO CR LF>" + text.substr(pos));
      break;
    }
    lines.push_back(MaskReportTime(text.substr(pos, end - pos)));
    pos = end + 2;
  }
  return lines;
}

// The times are the "T" that MaskReportTime leaves, so a report time in any other format fails the
// comparison. The blanks before the tabs count too.
std::vector<std::string> AdminHead(const std::string& description) {
  return {"<ReportInfo>", "Job Description\t: " + description, "Start Time Job\t: T",
          "End Time Job  \t: T", "</ReportInfo>"};
}

std::vector<std::string> UserLines(const std::string& description, const std::string& status) {
  return {"<ReportInfo>",
          "Job Description\t: " + description,
          "Execution Job\t: " + status,
          "Start Time Job\t: T",
          "End Time Job  \t: T",
          "</ReportInfo>"};
}

std::vector<std::string> LineBlock(const std::string& heading, const std::string& outcome,
                                   const std::string& include, const std::string& reason) {
  std::vector<std::string> block = {"<Heading>", heading + "  :  " + outcome, "<FileSummary>",
                                    "Start Time\t: T", "End Time  \t: T"};
  // The reason has its place between the times and the closing tag; an empty one adds no line at
  // all.
  if (!reason.empty()) block.push_back("Reason\t: " + reason);
  block.insert(block.end(), {"</FileSummary>", "<FileInclude>", include});
  return block;
}

// A skipped line is expected with an empty summary: no times and no include.
std::vector<std::string> SkippedBlock(const std::string& heading) {
  return {"<Heading>", heading + "  :  SKIPPED", "<FileSummary>", "</FileSummary>"};
}

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The environment variable is shared by the whole process, so only one socket should live at a
// time: a second one would take over the name, and the first to go would unset it for both.
LogSocket::LogSocket(const std::string& path) : path_(path) {
  fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path must be shorter than the field, since the zeroed address keeps its last byte as the
  // terminator.
  if (path.size() >= sizeof addr.sun_path) throw std::runtime_error("socket path too long");
  std::copy(path.begin(), path.end(), addr.sun_path);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    throw std::runtime_error("cannot bind the log socket");
  ::setenv("ZELJOB_EVENTLOG_SOCKET", path.c_str(), 1);
}

LogSocket::~LogSocket() {
  ::unsetenv("ZELJOB_EVENTLOG_SOCKET");
  ::close(fd_);
  ::unlink(path_.c_str());
}

std::vector<std::string> LogSocket::Drain() {
  std::vector<std::string> out;
  char buf[65536];
  while (true) {
    // Each call takes one whole datagram and does not block; an empty queue gives a negative
    // result and ends the loop. A datagram of length zero is kept as an empty string.
    ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0) break;
    out.emplace_back(buf, static_cast<std::size_t>(n));
  }
  return out;
}

// Each callback adds one text that starts with a fixed word, so a test can compare the whole log
// or search it.
void RecordingEvents::JobRejected(const std::string& reason) {
  log.push_back("rejected " + reason);
}
void RecordingEvents::LineStarted(const LineRun& line) {
  log.push_back("start " + std::to_string(line.spec.number));
}
void RecordingEvents::LineWaitsForPlace(const LineRun& line) {
  log.push_back("place " + std::to_string(line.spec.number));
}
void RecordingEvents::LineWaitsForPool(const LineRun& line, const std::string& text) {
  log.push_back("pool " + std::to_string(line.spec.number) + " " + text);
}
void RecordingEvents::LineWaitsForSubmission(const LineRun& line) {
  log.push_back("submission " + std::to_string(line.spec.number));
}
void RecordingEvents::LineSubmissionRefused(const LineRun& line, const std::string& limit,
                                            std::chrono::milliseconds delay,
                                            std::int32_t refusals) {
  log.push_back("refused " + std::to_string(line.spec.number) + " " + limit + " " +
                std::to_string(delay.count()) + " ms #" + std::to_string(refusals));
}
void RecordingEvents::LineTimeLimitReached(const LineRun& line, const std::string& reason) {
  log.push_back("limit " + std::to_string(line.spec.number) + " " + reason);
}
void RecordingEvents::LineWaitsForStatusFile(const LineRun& line, int seconds) {
  log.push_back("status wait " + std::to_string(line.spec.number) + " " + std::to_string(seconds));
}
// The description is left out of the text; number and manner of ending identify the event.
void RecordingEvents::LeftLineEnded(std::int16_t number, const std::string&,
                                    const std::string& how) {
  log.push_back("ended " + std::to_string(number) + " " + how);
}
void RecordingEvents::LineFailedToStart(const LineRun& line, const std::string&) {
  log.push_back("nostart " + std::to_string(line.spec.number));
}
void RecordingEvents::LineFinished(const LineRun& line, bool failed) {
  log.push_back((failed ? "failed " : "ok ") + std::to_string(line.spec.number));
}
void RecordingEvents::LineSkipped(const LineRun& line) {
  log.push_back("skip " + std::to_string(line.spec.number));
}
void RecordingEvents::RetryCopyAdded(const LineRun& copy, const LineRun& original) {
  log.push_back("copy " + std::to_string(copy.spec.number) + " of " +
                std::to_string(original.spec.number));
}
void RecordingEvents::RetryNotPossible(const LineRun& original) {
  log.push_back("nocopy " + std::to_string(original.spec.number));
}
void RecordingEvents::RunStopped(const std::string& reason) {
  log.push_back("stopped " + reason);
}
// Only the numeric status is recorded, so a change of the status text does not show in the log.
void RecordingEvents::RunFinished(std::int16_t run_status, const std::string&) {
  log.push_back("result " + std::to_string(run_status));
}

// Returns the first match in directory order, which is unspecified, so the suffix should fit one
// file only. A folder that cannot be opened gives an empty path and no exception, because of the
// error code.
std::string FindInFolder(const std::string& folder, const std::string& suffix) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      return entry.path().string();
  }
  return "";
}

}  // namespace zeljob::test
