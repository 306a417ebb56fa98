// The result a report shows in large type: for an end users' input the run's status text, for
// an administrators' input one derived from the job line outcomes.
//
// Rule for administrators' inputs: a job line and the retry copies that follow it form one
// group; the group ends as its last attempt that was not skipped ended. The result is
//   FAILED          when some group ends FAILED (or with no readable outcome),
//   OK after retry  when no group ends FAILED but some attempt FAILED on the way,
//   OK              otherwise, also for a run without any job line.
#pragma once

#include <string>
#include <vector>

#include "repbuilder/report_input.h"

namespace zeljob::repbuilder {

enum class ResultLevel { kOk, kWarning, kFailed, kUnknown };

struct OverallResult {
  ResultLevel level = ResultLevel::kUnknown;
  std::string text;    // shown in large type
  std::string detail;  // one sentence that explains it
};

// "ok", "warn", "failed" or "unknown": the CSS class that colours the result.
const char* ResultClass(ResultLevel level);

// One group per job line: the index of its block, then the indices of its retry copies.
std::vector<std::vector<std::size_t>> GroupBlocks(const std::vector<ReportBlock>& blocks);

// How a group ended: the outcome of its last attempt that was not skipped (kSkipped when none
// ran).
Outcome FinalOutcome(const std::vector<ReportBlock>& blocks, const std::vector<std::size_t>& group);

OverallResult DeriveOverallResult(const std::vector<ReportBlock>& blocks);

// Maps the three status texts to green, amber and red; any other text is kUnknown.
OverallResult StatusTextResult(const std::string& status_text);

}  // namespace zeljob::repbuilder
