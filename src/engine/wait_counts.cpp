/*
 * Keeps a count of holding waits per line and moves it when a number's state flips. AddLines
 * enters the waits, then Update compares each changed number's present state with the remembered
 * one and adjusts its followers, so `holds` must match what the counts include.
 */
#include "engine/wait_counts.h"

namespace zeljob {
namespace {

bool Holds(std::int16_t nr, const JobRun& run) {
  const LineRun* line = run.lines.Find(nr);
  return line != nullptr && StillBlocks(*line, run);
}

}  // namespace

bool StillBlocks(const LineRun& before, const JobRun& run) {
  (void)run;
  return !before.Done() || (before.repeated && before.copies_not_done > 0);
}

void WaitCounts::AddLines(const JobRun& run) {
  const std::size_t count = run.lines.Size();
  for (std::size_t pos = held_.size(); pos < count; ++pos) {
    const LineRun& line = run.lines.At(pos);
    std::int32_t held = 0;
    for (std::int16_t nr : line.spec.wait_for.numbers) {
      auto [it, added] = by_number_.try_emplace(nr);
      // Read once per number: later followers take the remembered value, so the next flip moves
      // all their counts alike.
      if (added) it->second.holds = Holds(nr, run);
      // A number listed twice enters the position twice and counts two, so a release takes both
      // off.
      it->second.followers.push_back(pos);
      if (it->second.holds) ++held;
    }
    held_.push_back(held);
  }
}

void WaitCounts::Update(const JobRun& run, std::vector<std::int16_t>& changed,
                        const std::function<void(std::size_t)>& released) {
  // By index: a release may make copies, whose numbers are appended here.
  for (std::size_t i = 0; i < changed.size(); ++i) {
    auto it = by_number_.find(changed[i]);
    if (it == by_number_.end()) continue;  // nobody waits for it
    Waited& waited = it->second;
    const bool holds = Holds(changed[i], run);
    if (holds == waited.holds) continue;
    waited.holds = holds;
    for (std::size_t pos : waited.followers) {
      if (holds) {
        ++held_[pos];
      } else if (--held_[pos] == 0) {
        released(pos);
      }
    }
  }
  changed.clear();
}

}  // namespace zeljob
