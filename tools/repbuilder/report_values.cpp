/*
 * Turns a parsed report input into the HTML values of a template. ReportValues makes the short
 * values at once, and stores the timeline and the job line sections as functions that write when
 * the page is filled. Blocks are taken in the groups of GroupBlocks, a job line followed by its
 * retry copies. A block's index plus one is its anchor number, which ties the links of ProblemList
 * to the sections of JobLineSections. Values go into the page unchanged, so input text has to be
 * escaped here.
 */
#include "repbuilder/report_values.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "repbuilder/html_text.h"
#include "repbuilder/include_excerpt.h"
#include "repbuilder/overall_result.h"
#include "repbuilder/report_span.h"
#include "repbuilder/timeline_svg.h"
#include "util/report_time.h"

namespace zeljob::repbuilder {

namespace {

// For text between tags. An href takes Escaped alone, on the result of FileHref.
std::string Html(std::string_view text) {
  return Escaped(SanitizedUtf8(text));
}

// A missing text gives an empty value, not a missing one: a placeholder without an entry would
// stay visible in the page.
std::string Value(const std::string* text) {
  return text ? Html(*text) : std::string();
}

// "1,234,567"
std::string Grouped(std::uintmax_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: for 1234567 before
    // index 1 (6 left) and index 4 (3 left). The test for i > 0 keeps 123456 from starting with
    // one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

// Empty means that an end of the span is not known. AppendTimes then leaves the row out, while
// ReportValues writes "unknown".
std::string DurationText(const Span& span) {
  if (!span.start || !span.end) return {};
  return FormatDuration(*span.end - *span.start);
}

void AppendTimes(std::string& out, const ReportBlock& b, const MonthNames& months) {
  if (b.summary.empty()) return;
  out += "<dl class=\"times\">";
  for (const InfoField& f : b.summary) {
    out += "<dt>" + Html(f.label) + "</dt><dd>" + Html(f.value) + "</dd>";
  }
  const std::string duration = DurationText(BlockSpan(b, months));
  if (!duration.empty()) out += "<dt>Duration</dt><dd>" + duration + "</dd>";
  out += "</dl>\n";
}

void AppendInclude(std::string& out, const std::string& path, std::size_t limit) {
  const IncludeExcerpt excerpt = ReadIncludeExcerpt(path, limit);
  out += "<p class=\"file\">File <code>" + Html(path) + "</code></p>\n";
  // This comes before the size test, so that an unreadable file is not reported as an empty one.
  if (!excerpt.readable) {
    out += "<p class=\"note missing\">This file could not be read (" + Html(excerpt.problem) +
           "), so its text is not in the report.</p>\n";
    return;
  }
  if (excerpt.file_size == 0) {
    out += "<p class=\"note\">The file is empty.</p>\n";
    return;
  }
  out += "<pre class=\"include\">";
  AppendEscaped(out, excerpt.head);
  out += "</pre>\n";
  // The note stands between the two excerpts, at the place of the gap, and gives both the bytes
  // left out and the full size.
  if (excerpt.left_out > 0 || !excerpt.tail.empty()) {
    out += "<p class=\"note cut\">&#8230; " + Grouped(excerpt.left_out) + " of " +
           Grouped(excerpt.file_size) +
           " bytes left out here; the file itself has the whole text &#8230;</p>\n";
    out += "<pre class=\"include\">";
    AppendEscaped(out, excerpt.tail);
    out += "</pre>\n";
  }
}

// "2026 Dec 21 02:10:00" of a recorded instant, as the block's own times read.
std::string AttemptTime(const std::optional<std::time_t>& when) {
  return when ? Html(ReportTimeText(std::chrono::system_clock::from_time_t(*when))) : std::string();
}

// Every attempt of a line with retries, from the run record: the block itself shows the last.
void AppendAttempts(std::string& out, const ReportBlock& b, const ReportSettings& settings) {
  if (b.attempts.empty()) return;
  out +=
      "<table class=\"job attempts\">\n<tr><th>Attempt</th><th>Outcome</th><th>Start</th>"
      "<th>End</th><th>Program ended</th><th>Reason</th><th>Log file</th></tr>\n";
  for (const BlockAttempt& a : b.attempts) {
    // A state other than "ok" gets the failed style; one that is neither "ok" nor "failed" is
    // shown in its own words.
    const bool ok = a.state == "ok";
    std::string ended;
    if (a.exit_status) ended = "exit status " + std::to_string(*a.exit_status);
    // A signal replaces the exit status when the record has both; with neither the cell stays
    // empty.
    if (a.signal) ended = "signal " + std::to_string(*a.signal);
    out += "<tr class=\"";
    out += ok ? "ok" : "failed";
    out += "\"><td>" + std::to_string(a.number) + "</td><td>" +
           (ok ? std::string("OK") : Html(a.state == "failed" ? "FAILED" : a.state)) + "</td><td>" +
           AttemptTime(a.start) + "</td><td>" + AttemptTime(a.end) + "</td><td>" + ended +
           "</td><td>" + Html(a.reason) + "</td><td>";
    if (!a.log_file.empty())
      out += "<a href=\"" + Escaped(FileHref(a.log_file, settings.report_path)) + "\"><code>" +
             Html(a.log_file) + "</code></a>";
    out += "</td></tr>\n";
  }
  out += "</table>\n";
}

// Shared by job lines and their retry copies, so a change here shows in both. The parts are
// independent: each is left out when the block has no data for it.
void AppendBlockBody(std::string& out, const ReportBlock& b, const ReportSettings& settings,
                     std::size_t include_limit) {
  if (b.outcome == Outcome::kSkipped) {
    out += "<p class=\"note\">Skipped: this job line did not run.</p>\n";
  }
  AppendTimes(out, b, settings.months);
  AppendAttempts(out, b, settings);
  if (b.include_path) AppendInclude(out, *b.include_path, include_limit);
  if (b.link_path && !b.link_path->empty()) {
    const std::string name = b.link_name && !b.link_name->empty()
                                 ? *b.link_name
                                 : "Detailed Logfile info can be found here";
    out += "<p class=\"link\"><a href=\"" + Escaped(FileHref(*b.link_path, settings.report_path)) +
           "\">" + Html(name) + "</a> <code>" + Html(*b.link_path) + "</code></p>\n";
  }
}

// Lines and retries are counted apart, but the outcomes cover both. A line that failed and then
// passed in its one retry reads "1 job line, 1 retry; outcomes: 1 OK, 1 FAILED, 0 SKIPPED". A
// block of unknown outcome is in none of the three outcome counts, so they can add up to less than
// the blocks.
std::string Summary(const ReportInput& input) {
  std::size_t lines = 0, ok = 0, failed = 0, skipped = 0, retries = 0;
  for (const ReportBlock& b : input.blocks) {
    b.is_retry ? ++retries : ++lines;
    if (b.outcome == Outcome::kOk) ++ok;
    if (b.outcome == Outcome::kFailed) ++failed;
    if (b.outcome == Outcome::kSkipped) ++skipped;
  }
  std::string out = std::to_string(lines) + (lines == 1 ? " job line" : " job lines");
  if (retries > 0) out += ", " + std::to_string(retries) + (retries == 1 ? " retry" : " retries");
  return out + "; outcomes: " + std::to_string(ok) + " OK, " + std::to_string(failed) +
         " FAILED, " + std::to_string(skipped) + " SKIPPED";
}

// The job lines that need a look, linked to their sections: those that did not end OK first,
// then those that ended OK only in a retry copy.
std::string ProblemList(const ReportInput& input) {
  constexpr std::size_t kMaxListed = 20;
  std::string failed, recovered;
  std::size_t listed = 0, unlisted = 0;
  const auto groups = GroupBlocks(input.blocks);
  // Two passes over the same groups share one limit of 20, so final failures take the places
  // first. With 18 of them and 5 entries for the second pass, 2 of the 5 are listed and the last
  // item says "and 3 more".
  for (const bool final_failures : {true, false}) {
    for (const auto& group : groups) {
      const Outcome last = FinalOutcome(input.blocks, group);
      // An unknown last outcome counts as a failure here, so that it is not passed over.
      const bool failed_finally = last == Outcome::kFailed || last == Outcome::kUnknown;
      bool failed_once = false;
      for (const std::size_t i : group) failed_once |= input.blocks[i].outcome == Outcome::kFailed;
      if (final_failures ? !failed_finally : (failed_finally || !failed_once)) continue;
      if (listed == kMaxListed) {
        ++unlisted;
        // Goes on instead of stopping, because the remaining entries still have to be counted.
        continue;
      }
      ++listed;
      const ReportBlock& line = input.blocks[group.front()];
      std::string& out = final_failures ? failed : recovered;
      out += "<li class=\"";
      out += final_failures ? "failed" : "warn";
      // This number must be made as in the section ids of JobLineSections, or the link leads
      // nowhere. A group that begins with a retry copy is named "Retry" instead of by its heading.
      out += "\"><a href=\"#block-" + std::to_string(group.front() + 1) + "\">" +
             Html(line.is_retry ? "Retry" : line.heading) + "</a> " +
             (final_failures ? std::string(OutcomeText(last))
                             : "OK after " + std::to_string(group.size() - 1) +
                                   (group.size() == 2 ? " retry" : " retries")) +
             "</li>\n";
    }
  }
  if (listed == 0) return {};
  std::string out = "<ul class=\"problems\">\n" + failed + recovered;
  if (unlisted > 0) out += "<li>and " + std::to_string(unlisted) + " more</li>\n";
  return out + "</ul>\n";
}

}  // namespace

std::string FileHref(const std::string& file, const std::string& report_path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target = fs::absolute(fs::path(file), ec).lexically_normal();
  const fs::path folder = fs::absolute(fs::path(report_path), ec).parent_path().lexically_normal();
  const fs::path relative = target.lexically_relative(folder);
  if (!relative.empty() && *relative.begin() != ".." && relative.is_relative()) {
    return PercentEncodedPath(relative.generic_string());
  }
  return "file://" + PercentEncodedPath(target.generic_string());
}

void JobLineSections(const ReportInput& input, const ReportSettings& settings,
                     const HtmlSink& sink) {
  if (input.blocks.empty()) {
    sink("<p class=\"note\">No job line ran in this run.</p>\n");
    return;
  }
  std::size_t includes = 0;
  for (const ReportBlock& b : input.blocks) includes += b.include_path ? 1 : 0;
  // The budget is split evenly, then held within the limits. With the default 3145728 bytes, 100
  // includes would get 31457 each and are cut to 16384, and 1000 get 3145. 5000 would get 629 and
  // are raised to 2048, so a report with very many includes goes over the budget. The max avoids a
  // division by zero when there are none.
  const std::size_t include_limit =
      std::clamp(settings.include_budget / std::max<std::size_t>(1, includes), kMinIncludeBytes,
                 kMaxIncludeBytes);

  std::string out;  // one job line with its retries at a time
  for (const auto& group : GroupBlocks(input.blocks)) {
    out.clear();
    const ReportBlock& line = input.blocks[group.front()];
    // The badge keeps the line's own FAILED; the extra class marks that the group ended OK.
    const bool recovered =
        line.outcome == Outcome::kFailed && FinalOutcome(input.blocks, group) == Outcome::kOk;
    out += "<section class=\"job-line ";
    out += OutcomeClass(line.outcome);
    out += recovered ? " recovered" : "";
    out += "\" id=\"block-" + std::to_string(group.front() + 1) + "\">\n<h2><span class=\"badge ";
    out += OutcomeClass(line.outcome);
    out += "\">";
    out += OutcomeText(line.outcome);
    out += "</span> " + Html(line.is_retry ? "Retry" : line.heading) + "</h2>\n";
    AppendBlockBody(out, line, settings, include_limit);
    // Index 0 is the line itself, so k is also the number of the retry.
    for (std::size_t k = 1; k < group.size(); ++k) {
      const ReportBlock& retry = input.blocks[group[k]];
      out += "<div class=\"retry ";
      out += OutcomeClass(retry.outcome);
      out += "\" id=\"block-" + std::to_string(group[k] + 1) + "\">\n<h3><span class=\"badge ";
      out += OutcomeClass(retry.outcome);
      out += "\">";
      out += OutcomeText(retry.outcome);
      out += "</span> Retry " + std::to_string(k) + " of the line above</h3>\n";
      AppendBlockBody(out, retry, settings, include_limit);
      out += "</div>\n";
    }
    out += "</section>\n";
    // Handing over each group before the next is made keeps at most one section in memory, however
    // long the run.
    sink(out);
  }
}

TemplateValues ReportValues(const ReportInput& input, const ReportSettings& settings) {
  TemplateValues values;
  const std::string* start = input.InfoValue("Start Time Job");
  const std::string* end = input.InfoValue("End Time Job");
  values["JOB_DESCRIPTION"] = Value(input.InfoValue("Job Description"));
  values["START_TIME"] = Value(start);
  values["END_TIME"] = Value(end);
  const std::string duration = DurationText(JobSpan(input, settings.months));
  values["DURATION"] = duration.empty() ? "unknown" : duration;

  const std::string* status = input.InfoValue("Execution Job");
  // A status text in the input wins; the blocks decide only when there is none.
  OverallResult result =
      status ? StatusTextResult(SanitizedUtf8(*status)) : DeriveOverallResult(input.blocks);
  // An end users' input of a run whose folder could not be used says so on this line.
  if (const std::string* note = input.InfoValue("Run Folder"); status && note)
    result.detail = SanitizedUtf8(*note);
  values["RESULT"] = Html(result.text);
  values["RESULT_CLASS"] = ResultClass(result.level);
  values["RESULT_DETAIL"] = Html(result.detail);
  values["SUMMARY"] = Html(Summary(input));
  values["PROBLEMS"] = ProblemList(input);
  // The captures refer to the caller's objects, not to anything local, so the function can run
  // after the return. A temporary passed as either argument would be gone by then.
  values["TIMELINE"] = TemplateValue::Streamed(
      [&input, &settings](const HtmlSink& sink) { TimelineSvg(input, settings.months, sink); });
  values["LINES"] = TemplateValue::Streamed(
      [&input, &settings](const HtmlSink& sink) { JobLineSections(input, settings, sink); });
  return values;
}

}  // namespace zeljob::repbuilder
