/*
 * Turns the comma-separated text of a line list into 16-bit line numbers, in the order written and
 * with duplicates kept.
 */
#include "engine/line_list.h"

#include "engine/text_rules.h"

namespace zeljob {

std::vector<std::int16_t> ReadJobLineList(std::string_view list) {
  std::vector<std::int16_t> numbers;
  if (TrimBlanks(list).empty()) return numbers;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = list.find(',', start);
    std::string_view item = list.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    // An item without a usable number is dropped, so the result can be shorter than the list.
    if (auto n = RoundToInt16(ReadLeadingNumber(item))) numbers.push_back(*n);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return numbers;
}

}  // namespace zeljob
