// What Slurm's accounting knows of a run's job lines, asked in batches: one sacct call for all
// the ended lines whose entries are not final yet, made when a failed line waits for its entry
// (kAskAgain after its srun ended, again after kAskAgain, then twice as long each time, while it
// is not final, for at most kAwaitAtMost after its srun ended), when the oldest entry nothing
// waits for has waited kBatchGap, and at the run's end. When sacct fails the run asks no more; when
// it has known nothing of the run for kAwaitAtMost no failed line waits for it any more; either way
// the run goes on without accounting and is told why once.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/slurm_step_end.h"

namespace zeljob {

inline constexpr auto kAskAgain = std::chrono::milliseconds(500);
inline constexpr auto kAwaitAtMost = std::chrono::seconds(5);
inline constexpr auto kBatchGap = std::chrono::seconds(60);
// At the run's end an entry that is not final is asked once more this long after the last line
// ended, and a last time this long after that.
inline constexpr auto kEndSettle = std::chrono::seconds(1);
// Job ids per sacct call, so that its command line stays short.
inline constexpr std::size_t kIdsPerCall = 400;

// One call of sacct: its standard output, or why it gave none.
struct SacctAnswer {
  bool answered = false;
  std::string output;
  std::string why;  // when not answered: "sacct cannot be started (...)", its message, ...
};
using SacctCall = std::function<SacctAnswer(const std::vector<std::string>& argv)>;

// Runs `argv` (sacct found on PATH) to its end, within 30 s.
SacctAnswer RunSacct(const std::vector<std::string>& argv);

// A line attempt's entry: the line's place in the run's collection and its attempt.
using AccountingKey = std::pair<std::size_t, std::int32_t>;

struct AccountedLine {
  AccountingKey key;
  SlurmStepEnd end;
};

class SlurmAccounting {
 public:
  using Clock = std::chrono::steady_clock;
  // `whole_jobs`: every line is a Slurm job of its own (else a step of one allocation).
  explicit SlurmAccounting(bool whole_jobs, SacctCall call = RunSacct);

  // The srun of the entry has ended; its step is `step_id` of job `job_id`.
  void Ended(AccountingKey key, std::string job_id, std::string step_id, Clock::time_point now);
  // True while a failed line should wait for its entry: not final, asked again within its
  // bound. A batch is asked when one is due.
  bool Awaits(AccountingKey key, Clock::time_point now);
  // Asks for a batch when the oldest entry has waited kBatchGap.
  void Tick(Clock::time_point now);
  // The run's end: the entries not final yet are asked for (see kEndSettle).
  void Finish(const std::function<void(Clock::duration)>& sleep);

  // The entries that became known (final, or with their nodes) since the last call.
  void TakeKnown(std::vector<AccountedLine>& into);
  // Why the run has no accounting, once; empty otherwise.
  std::string TakeMissing();
  // What the accounting knows of the entry; nullptr when nothing.
  const SlurmStepEnd* Known(AccountingKey key) const;
  int Calls() const { return calls_; }

 private:
  struct Entry {
    std::string job_id, step_id;
    Clock::time_point ended;
    bool final = false;
    bool answered = false;  // sacct had a row for it
    SlurmStepEnd end;
  };
  // One batch: every entry that is not final (split at kIdsPerCall ids).
  void Ask(Clock::time_point now);
  bool AnyOpen() const;
  // Asked for long enough without a row for any entry: nothing is waited for any more.
  bool Silent(Clock::time_point now) const;

  bool whole_jobs_;
  SacctCall call_;
  std::map<AccountingKey, Entry> entries_;
  std::vector<AccountingKey> known_;
  Clock::time_point last_ask_{};
  Clock::duration ask_gap_ = kAskAgain;  // grows while held entries stay open
  bool asked_ = false;
  bool off_ = false;  // sacct failed: no more calls
  bool any_answered_ = false;
  std::string missing_;
  bool missing_told_ = false;
  int calls_ = 0;
};

}  // namespace zeljob
