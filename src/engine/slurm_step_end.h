// What Slurm's accounting tells of how a job line's step ended (job and step id, nodes, state,
// exit code, elapsed time, MaxRSS), and the reason a failed line gets from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zeljob {

struct SlurmStepEnd {
  std::string job_id;     // "4711"; never empty
  std::string step_id;    // "0"; empty where not known
  std::string node_list;  // empty: not known
  // The state's first word ("OUT_OF_MEMORY", "CANCELLED"); empty while not final.
  std::string state;
  std::string cancelled_by;  // the uid after "CANCELLED by", when sacct names one
  std::string exit_code;     // "<exit status>:<signal>", as sacct gives it; empty: not known
  std::optional<std::int64_t> elapsed_s;
  std::optional<std::int64_t> max_rss;  // bytes

  bool operator==(const SlurmStepEnd&) const = default;
};

// True for a state that no later answer changes (COMPLETED, FAILED, OUT_OF_MEMORY, ...).
bool IsFinalSlurmState(const std::string& state);

// The reason a failed line gets for OUT_OF_MEMORY, TIMEOUT, NODE_FAIL, PREEMPTED and CANCELLED
// ("Slurm: out of memory (MaxRSS 3.9 GB)"); empty for any other state.
std::string SlurmReason(const SlurmStepEnd& end);

// "3.9 GB", "512.0 MB", "900 B": bytes in the binary units sacct counts in.
std::string MemoryText(std::int64_t bytes);
// "01:02:03", "2-00:00:05": seconds as sacct shows elapsed time.
std::string ElapsedText(std::int64_t seconds);

}  // namespace zeljob
