// A run's story in the system journal: one structured entry for the run's start, each line's
// start and end, and the run's end, each kind with a fixed MESSAGE_ID, so that
// `journalctl ZELJOB_RUN_ID=<run id>` shows one run. Beside the run's one system log entry,
// which stays as it is. Off when the registry says JournalEvents=no or no journal is there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_run.h"
#include "platform/journal.h"

namespace zeljob {

struct JobRun;
class RegistrySnapshot;

// The four kinds of entry and their MESSAGE_IDs (the catalog explains each).
enum class JournalEvent { kRunStart, kLineStart, kLineEnd, kRunEnd };
std::string_view JournalMessageId(JournalEvent event);

// The switch: value JournalEvents of the Notification key.
inline constexpr const char* kJournalEventsValue = "JournalEvents";
// False when the registry turns the entries off ("no", in any case, blanks around it).
bool JournalEventsWanted(const RegistrySnapshot& registry);

class RunJournal {
 public:
  // `sink` (not owned; null: the system journal) is used only when the registry wants the
  // entries and the sink is there. `run` outlives the journal.
  RunJournal(const JobRun& run, JournalSink* sink, std::string run_id, std::string job_file);

  void RunStarted(const std::string& description, const std::string& run_folder);
  void LineStarted(const LineRun& line);
  // `state`: the run record's state of the ended line (a line that failed to start ends here
  // too, without a start).
  void LineEnded(const LineRun& line, LineState state);
  // The cluster did not take the line's job for per-user limit `limit`: the start entry of its
  // submission ends here, in the state "waiting", as the line waits to be submitted again.
  void LineNotSubmitted(const LineRun& line, const std::string& limit);
  // Remembered as the run's end reason when nothing says more.
  void RunStopped(const std::string& reason);
  // `status`: the run's exit status (0, 1, 2); `reason`: why it failed as a whole, if it did.
  void RunEnded(bool stopped, std::int16_t status, const std::string& reason);

 private:
  std::vector<JournalField> Head(JournalEvent event, int priority, std::string message) const;
  // ZELJOB_ATTEMPT is the line's attempt (1, 2, ... of its retries); a retry copy adds its own
  // number (ZELJOB_RETRY_COPY) and its repeat (ZELJOB_REPEAT, the k of its "_Rpt<k>" files).
  void AddLine(std::vector<JournalField>& fields, const LineRun& line, int repeat) const;
  std::int16_t JobLineOf(const LineRun& line) const;
  // 0 for a line of the job.
  int RepeatOf(const LineRun& line) const;
  void Send(const std::vector<JournalField>& fields);

  const JobRun& run_;
  SystemJournal system_;
  JournalSink* sink_ = nullptr;  // null: off
  std::string run_id_, job_file_;
  std::string stop_reason_;
};

}  // namespace zeljob
