/*
 * Keeps a run's counts and lookup maps in step as lines finish, and answers questions from them.
 * MarkDone does the updating; the lookups give false, zero, an empty text or nullptr for a missing
 * entry and add nothing. Maps of records are keyed by address, so a record must not move during
 * the run.
 */
#include "engine/job_run.h"

namespace zeljob {

RunEvents& JobRun::Events() {
  static RunEvents silent;
  return events != nullptr ? *events : silent;
}

void JobRun::MarkDone(clsJobLine& line) {
  // A second call must not count the line again or lower not_done twice.
  if (line.AlreadyRun()) return;
  line.SetAlreadyRun(true);
  progress = true;
  ++done_lines;
  changed_numbers.push_back(line.JobLineNr());
  // A finished retry copy may also free the followers of its original, so both numbers are noted.
  auto of = original_of.find(&line);
  if (of != original_of.end()) {
    auto it = copies.find(of->second);
    if (it != copies.end() && it->second.not_done > 0) --it->second.not_done;
    changed_numbers.push_back(of->second);
  }
}

bool JobRun::StatusUnchangedSinceStart(const clsJobLine& line) const {
  auto it = start_stamps.find(&line);
  if (it == start_stamps.end()) return false;
  return it->second == StampFile(line.StatusFileName());
}

const std::string& JobRun::FailureNote(const clsJobLine& line) const {
  static const std::string none;
  auto it = failure_notes.find(&line);
  return it == failure_notes.end() ? none : it->second;
}

const JobRun::EarlierRun* JobRun::Earlier(const clsJobLine& line) const {
  auto it = earlier.find(&line);
  return it == earlier.end() ? nullptr : &it->second;
}

std::int32_t JobRun::CopiesNotDone(std::int16_t original) const {
  auto it = copies.find(original);
  return it == copies.end() ? 0 : it->second.not_done;
}

std::int32_t JobRun::CopiesMade(std::int16_t original) const {
  auto it = copies.find(original);
  return it == copies.end() ? 0 : static_cast<std::int32_t>(it->second.made.size());
}

}  // namespace zeljob
