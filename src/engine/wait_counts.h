// Who waits for which job line number, and how many of each line's waits still hold it, kept
// up to date as lines become done and retry copies are made, so that an event costs what it
// touches (the followers of the lines it changed) however many lines the job has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/job_run.h"

namespace zeljob {

class WaitCounts {
 public:
  // Takes in the lines from the first position not yet known to the end of the collection,
  // with their waits as they stand now.
  void AddLines(const JobRun& run);
  std::size_t Known() const { return held_.size(); }
  // Reads again whether each number of `changed` holds its followers (and empties it); calls
  // `released` for each line whose last hold went away.
  void Update(const JobRun& run, std::vector<std::int16_t>& changed,
              const std::function<void(std::size_t)>& released);
  // True while some line that the line at `pos` waits for still holds it.
  bool Held(std::size_t pos) const { return held_[pos] > 0; }

 private:
  struct Waited {
    bool holds = false;
    std::vector<std::size_t> followers;  // positions, once for each time they name it
  };
  std::unordered_map<std::int16_t, Waited> by_number_;
  std::vector<std::int32_t> held_;  // by position: the waits that hold it
};

// A line named in a "wait for" list holds its follower while it is not done, or while a retry
// copy of it is not done.
bool StillBlocks(const LineRun& before, const JobRun& run);

}  // namespace zeljob
