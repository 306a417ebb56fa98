/*
 * Keeps an entry for each line attempt whose srun has ended and fills it from sacct's answers.
 * Ended opens an entry; Awaits, Tick and Finish each decide whether a question is due and leave it
 * to Ask, which covers the open entries together, so one line's wait can settle others too.
 * Results queue in known_ until TakeKnown drains it. Finish has to come before the last TakeKnown
 * and TakeMissing, since it queues entries that were answered but never became final and words the
 * message when nothing was answered.
 */
#include "engine/slurm_accounting.h"

#include <algorithm>
#include <set>

#include "engine/sacct_output.h"
#include "platform/fed_program.h"

namespace zeljob {

SacctAnswer RunSacct(const std::vector<std::string>& argv) {
  FedProgramCall call;
  call.argv = argv;
  call.keep_output = true;
  FedProgramLimits limits;
  limits.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  const FedProgramResult result = RunFedPrograms({call}, limits).front();
  SacctAnswer answer;
  answer.answered = result.Succeeded();
  answer.output = result.output;
  if (!answer.answered) answer.why = "sacct failed (" + result.FailureText() + ")";
  return answer;
}

SlurmAccounting::SlurmAccounting(bool whole_jobs, SacctCall call)
    : whole_jobs_(whole_jobs), call_(std::move(call)) {}

void SlurmAccounting::Ended(AccountingKey key, std::string job_id, std::string step_id,
                            Clock::time_point now) {
  Entry& e = entries_[key];
  // A key used again starts over, so no earlier answer can pass for the new one.
  e = Entry{};
  e.job_id = std::move(job_id);
  e.step_id = std::move(step_id);
  e.ended = now;
}

bool SlurmAccounting::AnyOpen() const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [](const auto& kv) { return !kv.second.final; });
}

bool SlurmAccounting::Silent(Clock::time_point now) const {
  if (any_answered_ || !asked_) return false;
  for (const auto& [key, e] : entries_) {
    // With asks 0.5, 1, 2 and 4 s after a line's end the first test stays false (4 s against 5 s);
    // the second holds once more than 10 s have passed.
    if (last_ask_ - e.ended >= kAwaitAtMost || now - e.ended > 2 * kAwaitAtMost) return true;
  }
  return false;
}

bool SlurmAccounting::Awaits(AccountingKey key, Clock::time_point now) {
  auto it = entries_.find(key);
  if (off_ || it == entries_.end() || it->second.final || now - it->second.ended > kAwaitAtMost ||
      Silent(now))
    return false;
  // The accounting lags behind srun's end: right after it, an answer would not be final yet,
  // and the lines that end meanwhile are asked in the same call.
  if (now - it->second.ended < kAskAgain) return true;
  const bool fresh = !asked_ || last_ask_ < it->second.ended;  // not asked since it ended
  if (fresh || now - last_ask_ >= ask_gap_) {
    Ask(now);
    // A line that ended at 0 s and stays open is asked for at 0.5 s, then at 1, 2 and 4 s as the
    // gap doubles; the next ask, at 8 s, would fall outside kAwaitAtMost.
    ask_gap_ = fresh || it->second.final ? kAskAgain : 2 * ask_gap_;
  }
  // Ask may have closed the entry or set off_; the iterator is still valid because Ask neither
  // adds nor removes entries.
  return !off_ && !it->second.final;
}

void SlurmAccounting::Tick(Clock::time_point now) {
  if (off_ || (asked_ && now - last_ask_ < kBatchGap)) return;
  for (const auto& [key, e] : entries_) {
    // One entry old enough is reason for a batch, and that batch takes the younger open ones
    // along.
    if (!e.final && now - e.ended >= kBatchGap) {
      Ask(now);
      return;
    }
  }
}

void SlurmAccounting::Finish(const std::function<void(Clock::duration)>& sleep) {
  // Right after a line's end its entry may not be final yet: asked again a moment later, at
  // most twice.
  Clock::time_point latest{};
  for (const auto& [key, e] : entries_) latest = std::max(latest, e.ended);
  for (int round = 0; round < 3 && !off_ && AnyOpen(); ++round) {
    if (round > 0) {
      // Nothing known of any line, and the last one ended a while ago: no lag to wait for.
      if (!any_answered_ && Clock::now() - latest > 2 * kEndSettle) break;
      // The wait lies between 0.5 s and 1 s: 0.8 s when the last line ended 0.2 s ago, 0.5 s when
      // it ended 3 s ago.
      const Clock::duration wait =
          std::max<Clock::duration>(latest + kEndSettle - Clock::now(), kAskAgain);
      sleep(std::min<Clock::duration>(wait, kEndSettle));
    }
    Ask(Clock::now());
  }
  // What is known of entries that never became final: their ids and nodes.
  for (const auto& [key, e] : entries_) {
    // Final entries are left out here because Ask has queued them already.
    if (e.answered && !e.final) known_.push_back(key);
  }
  if (!off_ && !entries_.empty() && !any_answered_) {
    std::set<std::string> jobs;
    for (const auto& [key, e] : entries_) jobs.insert(e.job_id);
    std::string ids;
    for (const std::string& id : jobs) ids += (ids.empty() ? "" : ", ") + id;
    missing_ = "sacct knows nothing of the run's Slurm jobs (" + ids + ")";
  }
}

void SlurmAccounting::Ask(Clock::time_point now) {
  asked_ = true;
  last_ask_ = now;
  std::vector<std::string> ids;
  std::set<std::string> seen;
  for (const auto& [key, e] : entries_) {
    if (e.final) continue;
    std::string id = whole_jobs_ || e.step_id.empty() ? e.job_id : e.job_id + "." + e.step_id;
    // Lines that share an id, as when no step id is known, put it into the list once.
    if (seen.insert(id).second) ids.push_back(std::move(id));
  }
  std::vector<SacctRow> rows;
  // 900 ids make three calls, of 400, 400 and 100.
  for (std::size_t from = 0; from < ids.size(); from += kIdsPerCall) {
    std::string list;
    for (std::size_t i = from; i < std::min(ids.size(), from + kIdsPerCall); ++i)
      list += (list.empty() ? "" : ",") + ids[i];
    ++calls_;
    const SacctAnswer answer = call_({"sacct", "-j", list, "-P", "-n", "-o", kSacctColumns});
    if (!answer.answered) {
      // A failed call ends the batch before any entry is updated, and off_ keeps later batches
      // from starting.
      off_ = true;
      missing_ = answer.why;
      return;
    }
    std::vector<SacctRow> more = ParseSacctOutput(answer.output);
    rows.insert(rows.end(), std::make_move_iterator(more.begin()),
                std::make_move_iterator(more.end()));
  }
  for (auto& [key, e] : entries_) {
    if (e.final) continue;
    bool final = false;
    std::optional<SlurmStepEnd> end = StepEndOf(rows, e.job_id, e.step_id, whole_jobs_, final);
    if (!end) continue;
    e.answered = any_answered_ = true;
    // A row that is not final yet is kept too, and a later batch overwrites it.
    e.end = std::move(*end);
    e.final = final;
    if (final) known_.push_back(key);
  }
}

void SlurmAccounting::TakeKnown(std::vector<AccountedLine>& into) {
  // The result is copied as it stands now; at() finds each key because entries are never erased.
  for (const AccountingKey& key : known_) into.push_back({key, entries_.at(key).end});
  known_.clear();
}

std::string SlurmAccounting::TakeMissing() {
  if (missing_told_ || missing_.empty()) return "";
  missing_told_ = true;
  return missing_;
}

// The pointer leads into the entry itself, which a later Ask or Ended for this key changes, so a
// caller that keeps the result copies it.
const SlurmStepEnd* SlurmAccounting::Known(AccountingKey key) const {
  auto it = entries_.find(key);
  return it != entries_.end() && it->second.answered ? &it->second.end : nullptr;
}

}  // namespace zeljob
