#include "model/line_list.h"

#include "util/text_rules.h"

namespace zeljob {

std::vector<std::int16_t> ReadJobLineList(std::string_view list) {
  std::vector<std::int16_t> numbers;
  for (std::string_view item : SplitJobLineList(list)) {
    if (auto n = RoundToInt16(ReadLeadingNumberIgnoringBlanks(item))) numbers.push_back(*n);
  }
  return numbers;
}

}  // namespace zeljob
