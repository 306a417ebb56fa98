/*
 * Pairs the start and end texts of a block or the whole job with their recorded instants; a
 * missing field reaches TimeOf as a null text pointer.
 */
#include "repbuilder/report_span.h"

namespace zeljob::repbuilder {

Span BlockSpan(const ReportBlock& block, const MonthNames& months) {
  return {TimeOf(block.SummaryValue("Start Time"), block.recorded.start, months),
          TimeOf(block.SummaryValue("End Time"), block.recorded.end, months)};
}

Span JobSpan(const ReportInput& input, const MonthNames& months) {
  return {TimeOf(input.InfoValue("Start Time Job"), input.recorded.start, months),
          TimeOf(input.InfoValue("End Time Job"), input.recorded.end, months)};
}

}  // namespace zeljob::repbuilder
