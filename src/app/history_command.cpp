/*
 * Lists the past runs of one job file as a text table. The job is loaded only to learn its log
 * folder; the run listing of that folder is cut to the newest runs, turned into rows of strings
 * and padded to common widths. What the listing had to leave out goes to standard error before the
 * table is written, and unreadable records also decide the exit status.
 */
#include "app/history_command.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/command_job.h"
#include "app/command_line.h"
#include "app/console_run_events.h"
#include "model/job_document.h"
#include "model/typed_job.h"
#include "util/duration_text.h"

namespace zeljob {
namespace {

constexpr std::size_t kPaddedColumns = 5;  // the run folder, last, is not padded
constexpr std::array<const char*, kPaddedColumns + 1> kCaptions = {
    "Start", "Duration", "Result", "Lines OK", "Lines failed", "Run folder"};
// Numbers and durations stand flush right under their captions.
constexpr std::array<bool, kPaddedColumns> kRight = {false, true, false, true, true};

// The order of the cells has to match kCaptions and kRight, which are looked up by the same index.
// An empty duration text becomes "-", so the column never looks skipped.
std::array<std::string, kPaddedColumns + 1> Row(const HistoryRun& run) {
  const std::string duration = DurationText(run.seconds);
  return {ListedStartText(run),         duration.empty() ? "-" : duration, ListedResultText(run),
          std::to_string(run.lines_ok), std::to_string(run.lines_failed),  run.run_folder};
}

}  // namespace

std::string HistoryTable(const std::vector<HistoryRun>& runs) {
  std::vector<std::array<std::string, kPaddedColumns + 1>> rows;
  // The captions go in as the first row, so they count towards the widths: with "Lines OK" (8
  // characters) as the longest cell, a count of "12" gets 6 blanks before it.
  rows.push_back({});
  for (std::size_t c = 0; c < kCaptions.size(); ++c) rows.back()[c] = kCaptions[c];
  for (const HistoryRun& run : runs) rows.push_back(Row(run));
  std::array<std::size_t, kPaddedColumns> width{};
  for (const auto& row : rows)
    for (std::size_t c = 0; c < kPaddedColumns; ++c) width[c] = std::max(width[c], row[c].size());
  std::string out;
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < kPaddedColumns; ++c) {
      // Cannot wrap below zero, as each width is the maximum over these same rows.
      const std::string pad(width[c] - row[c].size(), ' ');
      out += kRight[c] ? pad + row[c] : row[c] + pad;
      out += "  ";
    }
    out += row[kPaddedColumns];
    out += '\n';
  }
  return out;
}

std::optional<int> HandleHistoryCommand(const std::string& command_text) {
  if (command_text.rfind(kHistoryPrefix, 0) != 0) return std::nullopt;
  const std::string path = command_text.substr(sizeof kHistoryPrefix - 1);
  // Standard output carries the table alone, so the messages are lines on standard error
  // even with a display.
  JobDocument doc;
  if (!LoadCommandJob(path, doc, JobLoadMessages::kConsole)) return kExitNoJob;
  // The log file directory as a run started here takes it.
  const std::string log_dir = BuildJobSpec(doc, JobSpecFindings::kLeaveOut).log_folder;
  RunHistoryListing listing = ListRunHistory(log_dir, path);
  // Keeps the front of the list, so it relies on the listing being newest first. Only the runs are
  // cut: an unreadable record still counts, however old it is.
  if (listing.runs.size() > kRecentRunCount) listing.runs.resize(kRecentRunCount);
  for (const std::string& unreadable : listing.unreadable)
    PrintEventLine("a run record is left out: " + unreadable);
  // The count may exceed the names held: 12 unreadable with 10 named gives "and 2 more".
  if (listing.unreadable_count > listing.unreadable.size())
    PrintEventLine("and " + std::to_string(listing.unreadable_count - listing.unreadable.size()) +
                   " more run record(s) that cannot be read");
  // Only a notice; unlike an unreadable record, it leaves the exit status alone.
  if (listing.not_read > 0)
    PrintEventLine("only the newest " + std::to_string(kMaxHistoryRecords) + " run records in " +
                   log_dir + " were read");
  const std::string table = HistoryTable(listing.runs);
  errno = 0;
  const bool written = std::fwrite(table.data(), 1, table.size(), stdout) == table.size() &&
                       std::fflush(stdout) == 0;
  if (!written) {
    // Saved before the message is built, which may itself change errno.
    const int error = errno;
    PrintEventLine(std::string("the table could not be written to standard output: ") +
                   (error != 0 ? std::strerror(error) : "short write"));
    return kExitWithErrors;
  }
  // The table has been written at this point, so status 1 here means an incomplete list and not a
  // missing one.
  return listing.unreadable_count > 0 ? kExitWithErrors : kExitWithoutErrors;
}

}  // namespace zeljob
