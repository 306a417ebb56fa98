// The administrators' timeline: an inline SVG chart with one bar per job line block (retry
// copies included) from its start to its end time, coloured by outcome.
#pragma once

#include <string>

#include "repbuilder/html_sink.h"
#include "repbuilder/report_input.h"
#include "repbuilder/report_time_parse.h"

namespace zeljob::repbuilder {

// A block whose start or end text cannot be read gets no bar; the chart says how many. Without
// any bar the result is a short note instead of a chart. Written to `sink` a bar at a time.
void TimelineSvg(const ReportInput& input, const MonthNames& months, const HtmlSink& sink);

}  // namespace zeljob::repbuilder
