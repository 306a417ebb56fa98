// `zeljob --history <job file>`: the job's newest runs as a table on standard output, read from
// their run records as Run History reads them, without a window and without writing anything.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/run_listing.h"

namespace zeljob {

inline constexpr char kHistoryPrefix[] = "--history ";

// The runs as rows under a caption line, newest first: start, duration, result, lines OK,
// lines failed and run folder, the columns before the folder padded to one width.
std::string HistoryTable(const std::vector<HistoryRun>& runs);

// Nothing unless the whole command-line text starts with "--history " (the rest is the job file
// path, as in a run). Then the job is loaded as a run loads it (a refusal gives its reason on
// standard error and exit status 3), and the newest kRecentRunCount runs of that job file found
// in its log file directory are printed: status 0, also when it has no runs; 1 when a record
// there could not be read (each is named on standard error) or standard output could not take
// the table.
std::optional<int> HandleHistoryCommand(const std::string& command_text);

}  // namespace zeljob
