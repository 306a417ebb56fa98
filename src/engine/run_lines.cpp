/*
 * Keeps the lines in a deque and maps each number to a position, so a lookup needs no search
 * through the lines.
 */
#include "engine/run_lines.h"

namespace zeljob {

LineRun* RunLines::Add(std::int16_t number) {
  if (Has(number)) return nullptr;
  LineRun& line = lines_.emplace_back();
  line.spec.number = number;
  line.position = lines_.size() - 1;
  index_.emplace(number, line.position);
  if (number > highest_) highest_ = number;
  return &line;
}

LineRun* RunLines::Find(std::int16_t number) {
  auto it = index_.find(number);
  return it == index_.end() ? nullptr : &lines_[it->second];
}

const LineRun* RunLines::Find(std::int16_t number) const {
  auto it = index_.find(number);
  return it == index_.end() ? nullptr : &lines_[it->second];
}

// Pointers got from Add or Find are dead after this, and numbering starts afresh.
void RunLines::Clear() {
  lines_.clear();
  index_.clear();
  highest_ = -1;
}

}  // namespace zeljob
