// The values that fill a report template, made from a parsed report input file. Both kinds of
// input give every value, so either template can be used with either input.
#pragma once

#include <cstddef>
#include <string>

#include "repbuilder/html_sink.h"
#include "repbuilder/report_input.h"
#include "repbuilder/report_time_parse.h"
#include "repbuilder/template_fill.h"

namespace zeljob::repbuilder {

struct ReportSettings {
  std::string report_path;  // where the report goes: links to log files are made relative to it
  MonthNames months;        // month abbreviations of the time texts
  // Bytes of included text for the whole report, shared by the includes; each include gets
  // between kMinIncludeBytes and kMaxIncludeBytes of it.
  std::size_t include_budget = 3 * 1024 * 1024;
};

inline constexpr std::size_t kMinIncludeBytes = 2 * 1024;
inline constexpr std::size_t kMaxIncludeBytes = 16 * 1024;

// Placeholder name -> HTML. Names: JOB_DESCRIPTION, START_TIME, END_TIME, DURATION, RESULT,
// RESULT_CLASS, RESULT_DETAIL, SUMMARY, PROBLEMS, TIMELINE, LINES. TIMELINE and LINES grow
// with the run and are streamed: they read `input`, `settings` and the included files when the
// page is written, so both must outlive the values.
TemplateValues ReportValues(const ReportInput& input, const ReportSettings& settings);

// Writes the HTML of the job line sections (the LINES value), one job line at a time.
void JobLineSections(const ReportInput& input, const ReportSettings& settings, const HtmlSink& out);

// The href for a link to `file` from a report at `report_path`: a relative path when the file
// lies in the report's folder or below it, else a file:// URL.
std::string FileHref(const std::string& file, const std::string& report_path);

}  // namespace zeljob::repbuilder
