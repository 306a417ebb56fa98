// The start and end of a job line block and of the job, as instants: from the input's instant
// lines where it has them, else from its time texts.
#pragma once

#include <ctime>
#include <optional>
#include <string_view>

#include "repbuilder/report_input.h"
#include "repbuilder/report_time_parse.h"

namespace zeljob::repbuilder {

struct Span {
  std::optional<std::time_t> start, end;  // nothing: the input gives no readable time
};

Span BlockSpan(const ReportBlock& block, const MonthNames& months);
Span JobSpan(const ReportInput& input, const MonthNames& months);

// Whether a summary line is an instant line: those are for the generator, the texts beside
// them for the reader.
bool IsInstantLabel(std::string_view label);

}  // namespace zeljob::repbuilder
