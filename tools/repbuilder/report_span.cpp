/*
 * Chooses the labels under which a block or the whole job carries its start and end, and leaves
 * the choice between instant and text to TimeOf. A missing label arrives there as a null pointer.
 */
#include "repbuilder/report_span.h"

namespace zeljob::repbuilder {

Span BlockSpan(const ReportBlock& block, const MonthNames& months) {
  return {TimeOf(block.SummaryValue("Start Time"), block.SummaryValue("Start Instant"), months),
          TimeOf(block.SummaryValue("End Time"), block.SummaryValue("End Instant"), months)};
}

Span JobSpan(const ReportInput& input, const MonthNames& months) {
  return {TimeOf(input.InfoValue("Start Time Job"), input.InfoValue("Start Instant Job"), months),
          TimeOf(input.InfoValue("End Time Job"), input.InfoValue("End Instant Job"), months)};
}

bool IsInstantLabel(std::string_view label) {
  return label == "Start Instant" || label == "End Instant";
}

}  // namespace zeljob::repbuilder
