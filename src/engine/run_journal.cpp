/*
 * Turns the events of one run into journal entries, each built as a list of named fields and
 * handed to a sink. The constructor settles once whether there is a sink; with none, the methods
 * that build entries return at once. Each of them words a message, lets Head make the common
 * fields, adds its own, with AddLine for those of a line, and passes the list to Send. A failed
 * send drops the sink, so the rest of the run goes unlogged. RunStopped sends nothing but keeps a
 * reason that RunEnded may use.
 */
#include "engine/run_journal.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstring>

#include "engine/job_run.h"
#include "engine/notification_setting.h"
#include "engine/run_status.h"
#include "platform/one_line_text.h"
#include "platform/registry.h"
#include "util/text_rules.h"

namespace zeljob {
namespace {

// syslog priorities
constexpr int kPriorityError = 3;
constexpr int kPriorityWarning = 4;
constexpr int kPriorityInfo = 6;

struct MessageId {
  JournalEvent event;
  const char* id;
};
// Made once (systemd-id128 new) and never changed: monitoring and the catalog go by them.
constexpr MessageId kMessageIds[] = {
    {JournalEvent::kRunStart, "97ecfa73908f4f41a37a45ac3e75ac93"},
    {JournalEvent::kLineStart, "de6136ec28ab4df28d7c16db151c90d9"},
    {JournalEvent::kLineEnd, "fd45d6f69a3c4adeb4972c70a11b3de3"},
    {JournalEvent::kRunEnd, "a56d39e5f4da4a728332165488668f2d"},
};

// The abbreviation comes without its prefix, so 15 becomes "SIGTERM"; a signal that has no
// abbreviation is given by its number.
std::string SignalText(int signo) {
  const char* abbrev = sigabbrev_np(signo);
  return abbrev != nullptr ? std::string("SIG") + abbrev : std::to_string(signo);
}

// "Job line 20 (Load)", with a retry copy's repeat and own number ("repeat 1 as line 50") and
// the attempt from the second on.
std::string LineName(const LineRun& line, std::int16_t job_line, int repeat) {
  std::string name =
      "Job line " + std::to_string(job_line) + " (" + OneLineText(line.spec.description) + ")";
  // A copy whose place among the copies is not found has repeat 0 and reads like its job line
  // here; AddLine still records its own number.
  if (repeat > 0)
    name += ", repeat " + std::to_string(repeat) + " as line " + std::to_string(line.spec.number);
  if (line.attempt > 1) name += ", attempt " + std::to_string(line.attempt);
  return name;
}

}  // namespace

std::string_view JournalMessageId(JournalEvent event) {
  for (const MessageId& entry : kMessageIds) {
    if (entry.event == event) return entry.id;
  }
  // Reached only by an event absent from the table: a new kind needs its row there, or its entries
  // carry an empty MESSAGE_ID.
  return {};
}

bool JournalEventsWanted(const RegistrySnapshot& registry) {
  const std::string value =
      registry.ReadValue(HKEY_LOCAL_MACHINE_KEY, kNotificationKey, kJournalEventsValue);
  return !EqualsLoosely(value, "no");
}

RunJournal::RunJournal(const JobRun& run, JournalSink* sink, std::string run_id,
                       std::string job_file)
    : run_(run), run_id_(std::move(run_id)), job_file_(std::move(job_file)) {
  // There() is asked only once the registry allows entries, and sink_ stays null unless both
  // agree. It may point at the member system_, which lives as long as this object.
  JournalSink* chosen = sink != nullptr ? sink : &system_;
  // Asked once: a machine without a journal pays nothing more for it.
  if (JournalEventsWanted(run.registry) && chosen->There()) sink_ = chosen;
}

std::vector<JournalField> RunJournal::Head(JournalEvent event, int priority,
                                           std::string message) const {
  std::vector<JournalField> fields = {
      {"MESSAGE", std::move(message)},
      {"MESSAGE_ID", std::string(JournalMessageId(event))},
      {"PRIORITY", std::to_string(priority)},
      {"SYSLOG_IDENTIFIER", "zeljob"},
      {"ZELJOB_RUN_ID", run_id_},
  };
  if (!job_file_.empty()) fields.push_back({"ZELJOB_JOB_FILE", job_file_});
  return fields;
}

// Follows the copy_of links back to a line that is no copy: with 50 made from 20 and 60 from 50,
// both give 20. When a link names a line that is not in the run, that number is the answer. The
// depth bound ends the walk should the links form a ring.
std::int16_t RunJournal::JobLineOf(const LineRun& line) const {
  // A copy of a copy counts for the job line the first copy was made of.
  const LineRun* at = &line;
  for (int depth = 0; at->copy_of && depth < 32768; ++depth) {
    const LineRun* original = run_.lines.Find(*at->copy_of);
    if (original == nullptr) return *at->copy_of;
    at = original;
  }
  return at->spec.number;
}

int RunJournal::RepeatOf(const LineRun& line) const {
  if (!line.copy_of) return 0;
  // The copy's place among the copies of the line it repeats: the k of its "_Rpt<k>" files.
  const LineRun* original = run_.lines.Find(*line.copy_of);
  if (original == nullptr) return 0;
  // These are positions in the run, not line numbers: with copies {7, 9}, the line at position 9
  // is repeat 2. Unlike JobLineOf, this goes one link back only, so a copy of a copy is counted
  // among the copies of that copy.
  const std::vector<std::size_t>& copies = original->copies;
  const auto at = std::find(copies.begin(), copies.end(), line.position);
  return at == copies.end() ? 0 : static_cast<int>(at - copies.begin()) + 1;
}

void RunJournal::AddLine(std::vector<JournalField>& fields, const LineRun& line, int repeat) const {
  fields.push_back({"ZELJOB_LINE", std::to_string(JobLineOf(line))});
  fields.push_back({"ZELJOB_ATTEMPT", std::to_string(line.attempt)});
  if (line.copy_of) {
    fields.push_back({"ZELJOB_RETRY_COPY", std::to_string(line.spec.number)});
    fields.push_back({"ZELJOB_REPEAT", std::to_string(repeat)});
  }
  // The description goes in unaltered here, while the message has its OneLineText form.
  fields.push_back({"ZELJOB_LINE_DESCRIPTION", line.spec.description});
  fields.push_back({"ZELJOB_LINE_TYPE", line.spec.type});
}

void RunJournal::Send(const std::vector<JournalField>& fields) {
  // A journal that stopped taking entries is not asked again during this run.
  if (sink_ != nullptr && !sink_->Send(fields)) sink_ = nullptr;
}

void RunJournal::RunStarted(const std::string& description, const std::string& run_folder) {
  if (sink_ == nullptr) return;
  std::vector<JournalField> fields =
      Head(JournalEvent::kRunStart, kPriorityInfo,
           "ZelJob run " + run_id_ + " started: " + OneLineText(description));
  fields.push_back({"ZELJOB_STATE", "running"});
  fields.push_back({"ZELJOB_JOB_DESCRIPTION", description});
  fields.push_back({"ZELJOB_RUN_FOLDER", run_folder});
  Send(fields);
}

void RunJournal::LineStarted(const LineRun& line) {
  if (sink_ == nullptr) return;
  const int repeat = RepeatOf(line);
  std::vector<JournalField> fields = Head(JournalEvent::kLineStart, kPriorityInfo,
                                          LineName(line, JobLineOf(line), repeat) + " started");
  AddLine(fields, line, repeat);
  fields.push_back({"ZELJOB_STATE", "running"});
  Send(fields);
}

void RunJournal::LineEnded(const LineRun& line, LineState state) {
  if (sink_ == nullptr) return;
  const int repeat = RepeatOf(line);
  const std::string word(RecordWord(state));
  std::string message = LineName(line, JobLineOf(line), repeat) + " ended: " + word;
  // Kept apart until after AddLine, since Head needs the finished message and that still grows
  // below.
  std::vector<JournalField> extra = {{"ZELJOB_STATE", word}};
  if (line.wait_status) {
    // The raw wait status must go through the macros: on Linux 256 means exit status 1, and 9
    // means ended by signal 9, SIGKILL.
    const int status = *line.wait_status;
    if (WIFEXITED(status)) {
      extra.push_back({"ZELJOB_EXIT_STATUS", std::to_string(WEXITSTATUS(status))});
      message += ", exit status " + std::to_string(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
      const std::string name = SignalText(WTERMSIG(status));
      extra.push_back({"ZELJOB_SIGNAL", std::to_string(WTERMSIG(status))});
      extra.push_back({"ZELJOB_SIGNAL_NAME", name});
      message += ", ended by " + name;
    }
  }
  if (!line.failure_note.empty()) {
    extra.push_back({"ZELJOB_REASON", line.failure_note});
    message += " (" + OneLineText(line.failure_note) + ")";
  }
  const bool ok = state == LineState::Ok;
  std::vector<JournalField> fields =
      Head(JournalEvent::kLineEnd, ok ? kPriorityInfo : kPriorityWarning, std::move(message));
  AddLine(fields, line, repeat);
  fields.insert(fields.end(), extra.begin(), extra.end());
  Send(fields);
}

// Sent as a line end, but at info priority, whereas LineEnded gives a warning for every state
// other than Ok.
void RunJournal::LineNotSubmitted(const LineRun& line, const std::string& limit) {
  if (sink_ == nullptr) return;
  const int repeat = RepeatOf(line);
  const std::string word(RecordWord(LineState::Waiting));
  const std::string why = "Slurm did not take its job (" + limit + ")";
  std::vector<JournalField> fields =
      Head(JournalEvent::kLineEnd, kPriorityInfo,
           LineName(line, JobLineOf(line), repeat) + " ended: " + word + " (" + why + ")");
  AddLine(fields, line, repeat);
  fields.push_back({"ZELJOB_STATE", word});
  fields.push_back({"ZELJOB_REASON", why});
  Send(fields);
}

void RunJournal::RunStopped(const std::string& reason) {
  // The first reason that is not empty stays; later calls change nothing.
  if (stop_reason_.empty()) stop_reason_ = reason;
}

void RunJournal::RunEnded(bool stopped, std::int16_t status, const std::string& reason) {
  if (sink_ == nullptr) return;
  const std::string result = RunStatusText(status);
  // A reason passed in outranks the one kept by RunStopped; with neither, the entry has no
  // ZELJOB_REASON.
  const std::string why = reason.empty() ? stop_reason_ : reason;
  std::string message = "ZelJob run " + run_id_ + " ended: " + result;
  if (!why.empty()) message += " (" + OneLineText(why) + ")";
  std::vector<JournalField> fields =
      Head(JournalEvent::kRunEnd, status == kRunWithoutErrors ? kPriorityInfo : kPriorityError,
           std::move(message));
  fields.push_back({"ZELJOB_STATE", stopped ? "stopped" : "finished"});
  fields.push_back({"ZELJOB_RESULT", result});
  fields.push_back({"ZELJOB_EXIT_STATUS", std::to_string(status)});
  if (!why.empty()) fields.push_back({"ZELJOB_REASON", why});
  Send(fields);
}

}  // namespace zeljob
