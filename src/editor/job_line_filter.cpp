#include "editor/job_line_filter.h"

#include <algorithm>
#include <string_view>

#include "model/options_mask.h"

namespace zeljob {
namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only the text side is lowered here, so the second argument must already be lower case: "Back" is
// found by "ack", while "ACK" passed in unchanged would match nothing.
bool ContainsLoosely(std::string_view text, std::string_view lowered_filter) {
  const auto it = std::search(text.begin(), text.end(), lowered_filter.begin(),
                              lowered_filter.end(), [](char a, char b) { return Lower(a) == b; });
  return it != text.end();
}

}  // namespace

bool JobLineMatchesFilter(const JobLineTable& table, std::int32_t row, const std::string& filter) {
  if (filter.empty()) return true;
  if (row < 0 || row >= table.JobLineCount()) return false;
  std::string lowered = filter;
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), Lower);
  for (const int column : {kColNumber, kColDescription, kColType, kColWait, kColSkipOnError,
                           kColSkipOnSuccess, kColRepeatOnError, kColRepeatOnSuccess}) {
    if (ContainsLoosely(table.At(column, row).Text(), lowered)) return true;
  }
  // Only the text the grid shows: a filter must not find a line by its password.
  return ContainsLoosely(
      MaskedOptions(table.At(kColType, row).Text(), table.At(kColOptions, row).Text()), lowered);
}

}  // namespace zeljob
