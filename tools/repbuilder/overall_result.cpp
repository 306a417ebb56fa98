/*
 * Settles the one result that the report shows in large type. For administrators' inputs,
 * DeriveOverallResult has GroupBlocks gather each job line with its retries, asks FinalOutcome how
 * each group ended, and picks the level from two counts. StatusTextResult is the separate path for
 * end users' inputs and looks only at the status text.
 */
#include "repbuilder/overall_result.h"

#include "repbuilder/html_text.h"

namespace zeljob::repbuilder {

const char* ResultClass(ResultLevel level) {
  switch (level) {
    case ResultLevel::kOk:
      return "ok";
    case ResultLevel::kWarning:
      return "warn";
    case ResultLevel::kFailed:
      return "failed";
    case ResultLevel::kUnknown:
      break;
  }
  return "unknown";
}

std::vector<std::vector<std::size_t>> GroupBlocks(const std::vector<ReportBlock>& blocks) {
  std::vector<std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    // A retry copy with no group before it opens a group of its own, so back() always has a group
    // to add to and no group is ever empty. Blocks line, retry, retry, line give {0, 1, 2} and
    // {3}.
    if (!blocks[i].is_retry || groups.empty()) groups.emplace_back();
    groups.back().push_back(i);
  }
  return groups;
}

namespace {

std::string Plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

Outcome FinalOutcome(const std::vector<ReportBlock>& blocks,
                     const std::vector<std::size_t>& group) {
  Outcome last = Outcome::kSkipped;
  for (const std::size_t i : group) {
    // FAILED followed by a skipped retry therefore stays FAILED.
    if (blocks[i].outcome != Outcome::kSkipped) last = blocks[i].outcome;
  }
  return last;
}

OverallResult DeriveOverallResult(const std::vector<ReportBlock>& blocks) {
  std::size_t failed_groups = 0, failed_attempts = 0;
  for (const auto& group : GroupBlocks(blocks)) {
    // This counts attempts, not groups: a line that FAILED twice and then ended OK adds 2 here and
    // nothing to failed_groups, which gives "OK after retry" with "2 attempts FAILED".
    for (const std::size_t i : group) failed_attempts += blocks[i].outcome == Outcome::kFailed;
    const Outcome last = FinalOutcome(blocks, group);
    if (last == Outcome::kFailed || last == Outcome::kUnknown) ++failed_groups;
  }
  if (failed_groups > 0) {
    return {ResultLevel::kFailed, "FAILED",
            Plural(failed_groups, "job line", "job lines") + " did not end OK."};
  }
  if (failed_attempts > 0) {
    return {ResultLevel::kWarning, "OK after retry",
            Plural(failed_attempts, "attempt", "attempts") +
                " FAILED; every job line ended OK in a retry copy."};
  }
  if (blocks.empty()) return {ResultLevel::kOk, "OK", "No job line ran."};
  return {ResultLevel::kOk, "OK", "Every job line ended OK or was skipped."};
}

OverallResult StatusTextResult(const std::string& status) {
  const std::string status_text(TrimmedBlanks(status));
  if (status_text.empty()) return {ResultLevel::kUnknown, "No result recorded", ""};
  if (status_text == "Finished without errors") return {ResultLevel::kOk, status_text, ""};
  if (status_text == "Finished with error(s)") return {ResultLevel::kWarning, status_text, ""};
  if (status_text == "Finished with fatal error") return {ResultLevel::kFailed, status_text, ""};
  return {ResultLevel::kUnknown, status_text, ""};
}

}  // namespace zeljob::repbuilder
