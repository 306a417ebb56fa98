#include "engine/run_listing.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <system_error>

#include "engine/run_record.h"
#include "platform/trusted_file.h"
#include "util/iso_time.h"

namespace zeljob {
namespace {

namespace fs = std::filesystem;

// The reasons kept for the window's tooltip; a folder full of planted files only adds to the count.
constexpr std::size_t kMaxReasonsKept = 20;

bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

std::optional<double> Seconds(const std::string& start, const std::string& end) {
  const auto a = ParseIsoInstant(start), b = ParseIsoInstant(end);
  if (!a || !b || *b < *a) return std::nullopt;
  return static_cast<double>(*b - *a) / 1000.0;
}

std::string Normalised(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) p = fs::absolute(path, ec).lexically_normal();
  return p.string();
}

void NoteUnreadable(RunHistoryListing& listing, const std::string& path, const std::string& why) {
  ++listing.unreadable_count;
  if (listing.unreadable.size() < kMaxReasonsKept) listing.unreadable.push_back(path + ": " + why);
}

// 64-bit FNV-1a: tells whether a record read again is the one that was listed.
std::uint64_t Fingerprint(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

struct Candidate {
  std::string folder;  // the run folder's name below the log file directory
  std::string name;    // the record's name in it
};

// The record names in the folders below `log_dir` that the folder rule lets through, newest
// run folder first (their names are the run's local start time). A folder of another user, or
// one that others may write to, is not looked into: whatever it holds could be anyone's.
std::vector<Candidate> Candidates(const std::string& log_dir) {
  std::vector<Candidate> out;
  std::error_code ec;
  for (fs::directory_iterator folders(log_dir, ec), end; !ec && folders != end;
       folders.increment(ec)) {
    std::error_code kind;
    if (!folders->is_directory(kind)) continue;
    std::string why;
    if (!IsTrustedFolder(folders->path().string(), why)) continue;
    const std::string folder = folders->path().filename().string();
    std::error_code inner;
    for (fs::directory_iterator files(folders->path(), inner), stop; !inner && files != stop;
         files.increment(inner)) {
      const std::string name = files->path().filename().string();
      if (EndsWith(name, kRunRecordSuffix) && name[0] != '.') out.push_back({folder, name});
    }
  }
  std::sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
    return a.folder != b.folder ? a.folder > b.folder : a.name > b.name;
  });
  return out;
}

// What the listed runs removed, each folder once, unless it is listed still.
void NoteRemovedRuns(RunHistoryListing& listing) {
  std::set<std::string> named;
  for (const HistoryRun& run : listing.runs) named.insert(run.run_folder);
  for (const HistoryRun& by : listing.runs) {
    for (const RecordRemovedRun& folder : by.removed_runs) {
      if (!folder.removed || !named.insert(folder.run_folder).second) continue;
      std::string ids;
      for (const std::string& id : folder.run_ids) ids += (ids.empty() ? "" : ", ") + id;
      listing.removed.push_back(folder.run_folder + " (" + ids + "): removed by the run " +
                                by.run_id + " (" + folder.reason + ")");
    }
  }
}

}  // namespace

std::optional<std::int64_t> ParseIsoInstant(const std::string& t) {
  const std::optional<double> seconds = ParseIsoTime(t);
  if (!seconds) return std::nullopt;
  return std::llround(*seconds * 1000);
}

std::optional<HistoryRun> ReadHistoryRun(const std::string& text, std::string& why) {
  RunRecord record;
  if (!ParseRunRecord(text, record, why)) return std::nullopt;
  HistoryRun run;
  run.run_id = record.run_id;
  run.job_file = record.job_file;
  run.job_description = record.job_description;
  run.start = record.start;
  run.end = record.end;
  run.start_ms = ParseIsoInstant(run.start);
  run.seconds = Seconds(run.start, run.end);
  run.state = record.state;
  run.result = record.result;
  if (record.exit_status) run.exit_status = *record.exit_status;
  run.host = record.host;
  run.boot_id = record.boot_id;
  run.pid = record.pid;
  run.pid_start = record.pid_start;
  run.admin_report = record.admin_report.path;
  run.admin_made = record.admin_report.made;
  run.user_report = record.user_report.path;
  run.user_made = record.user_report.made;
  run.removed_runs = std::move(record.removed_runs);
  run.lines.reserve(record.lines.size());
  for (RecordLine& l : record.lines) {
    HistoryLine line;
    line.number = l.number;
    line.original_number = l.original_number;
    line.description = std::move(l.description);
    line.type = std::move(l.type);
    line.state = l.state;
    line.reason = std::move(l.reason);
    line.seconds = Seconds(l.start, l.end);
    if (line.state == LineState::Ok || line.state == LineState::Reused) ++run.lines_ok;
    if (line.state == LineState::Failed || line.state == LineState::FailedToStart ||
        line.state == LineState::Ended)
      ++run.lines_failed;
    run.lines.push_back(std::move(line));
  }
  return run;
}

bool ReadListedRecord(const std::string& path, std::string& text, std::string& why) {
  return ReadTrustedFile(path, kRunRecordMaxBytes, text, why);
}

std::uint64_t RecordFingerprint(std::string_view text) {
  return Fingerprint(text);
}

RunHistoryListing ListRunHistory(const std::string& log_dir, const std::string& job_file) {
  RunHistoryListing listing;
  if (log_dir.empty()) return listing;
  const std::string wanted = job_file.empty() ? std::string() : Normalised(job_file);
  std::size_t read = 0;
  for (const Candidate& c : Candidates(log_dir)) {
    const std::string folder = (fs::path(log_dir) / c.folder).string();
    const std::string path = folder + "/" + c.name;
    if (read == kMaxHistoryRecords) {
      ++listing.not_read;
      continue;
    }
    // The record rule: the user's own (or root's) regular file in folders nobody else may
    // write, opened without following a link or waiting on a FIFO, within the size cap.
    std::string text, why;
    if (!ReadListedRecord(path, text, why)) {
      NoteUnreadable(listing, path, why);
      continue;
    }
    ++read;
    std::optional<HistoryRun> run = ReadHistoryRun(text, why);
    if (!run) {
      NoteUnreadable(listing, path, why);
      continue;
    }
    if (!wanted.empty() && Normalised(run->job_file) != wanted) continue;
    run->record_path = path;
    run->run_folder = folder + "/";
    run->record_size = text.size();
    run->record_fingerprint = Fingerprint(text);
    listing.runs.push_back(std::move(*run));
  }
  // Newest first; a record without a readable start goes last; ties by run folder, newest first.
  std::stable_sort(listing.runs.begin(), listing.runs.end(),
                   [](const HistoryRun& a, const HistoryRun& b) {
                     if (a.start_ms.has_value() != b.start_ms.has_value())
                       return a.start_ms.has_value();
                     if (a.start_ms != b.start_ms) return a.start_ms > b.start_ms;
                     return a.record_path > b.record_path;
                   });
  NoteRemovedRuns(listing);
  return listing;
}

std::string ListedStartText(const HistoryRun& run) {
  std::string text = run.start.substr(0, 19);
  if (text.size() > 10 && text[10] == 'T') text[10] = ' ';
  return text;
}

std::string ListedResultText(const HistoryRun& run) {
  if (!run.result.empty()) return run.result;
  return run.state == "running" ? "running (or ended without its record)" : run.state;
}

}  // namespace zeljob
