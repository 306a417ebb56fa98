/*
 * Keeps the deque of records and the number-to-position index in step: Add appends to both and
 * Clear empties both. Appending alone never shifts a record, so stored positions stay right.
 */
#include "model/cls_job_lines.h"

namespace zeljob {

clsJobLines::LinePtr clsJobLines::Add(std::int16_t iJobLineNr) {
  if (JobLineNrExists(iJobLineNr)) return nullptr;
  auto line = std::make_shared<clsJobLine>(iJobLineNr);
  lines_.push_back(line);
  index_.emplace(iJobLineNr, lines_.size() - 1);
  if (iJobLineNr > highest_) highest_ = iJobLineNr;
  return line;
}

bool clsJobLines::JobLineNrExists(std::int16_t iJobLineNr) const {
  return index_.count(iJobLineNr) != 0;
}

clsJobLines::LinePtr clsJobLines::Line(std::int16_t iJobLineNr) const {
  auto it = index_.find(iJobLineNr);
  return it == index_.end() ? nullptr : lines_[it->second];
}

void clsJobLines::Clear() {
  lines_.clear();
  index_.clear();
  // Below 0, so even number 0 raises it.
  highest_ = -1;
}

}  // namespace zeljob
