// The start and end of a job line block and of the job, as instants: those the run record
// gives for them, else their time texts read as local time.
#pragma once

#include <ctime>
#include <optional>

#include "repbuilder/report_input.h"
#include "repbuilder/report_time_parse.h"

namespace zeljob::repbuilder {

struct Span {
  std::optional<std::time_t> start, end;  // nothing: the input gives no readable time
};

Span BlockSpan(const ReportBlock& block, const MonthNames& months);
Span JobSpan(const ReportInput& input, const MonthNames& months);

}  // namespace zeljob::repbuilder
