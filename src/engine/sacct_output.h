// Reading what `sacct -P -n -o JobID,State,ExitCode,DerivedExitCode,Elapsed,MaxRSS,NodeList`
// prints: one row per job and per step ("4711", "4711.batch", "4711.extern", "4711.0"), and
// what a job line's step ended as, from its rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/slurm_step_end.h"

namespace zeljob {

// The columns the accounting asks for, in sacct's -o form.
inline constexpr const char* kSacctColumns =
    "JobID,State,ExitCode,DerivedExitCode,Elapsed,MaxRSS,NodeList";

struct SacctRow {
  std::string job_id;  // before the first '.'
  std::string step;    // after it ("0", "batch", "extern"); empty for the job's own row
  std::string state;   // the first word ("CANCELLED" of "CANCELLED by 0")
  std::string cancelled_by;
  std::string exit_code, derived_exit_code;
  std::optional<std::int64_t> elapsed_s;
  std::optional<std::int64_t> max_rss;  // bytes
  std::string node_list;                // "None assigned" is read as empty
};

// The rows of sacct's output; lines that are no row of those seven columns are passed over.
std::vector<SacctRow> ParseSacctOutput(std::string_view text);

// "[D-]HH:MM:SS", "MM:SS" (fractions of a second dropped); nothing for anything else.
std::optional<std::int64_t> ParseSacctElapsed(std::string_view text);
// "1588K", "3.90G", "512" (bytes), units K, M, G, T, P of 1024; nothing for empty or bad text.
std::optional<std::int64_t> ParseSacctMemory(std::string_view text);

// What the rows tell of step `step_id` of job `job_id`: with `whole_job` (a job of its own per
// line) the job's row gives the state, exit code, elapsed time and nodes and its step's row the
// MaxRSS; otherwise (a step in a shared allocation) the step's row gives everything. Nothing
// when the rows have no such row; `final` says whether its state is final.
std::optional<SlurmStepEnd> StepEndOf(const std::vector<SacctRow>& rows, const std::string& job_id,
                                      const std::string& step_id, bool whole_job, bool& final);

}  // namespace zeljob
