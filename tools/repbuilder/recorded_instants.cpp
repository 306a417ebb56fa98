#include "repbuilder/recorded_instants.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/run_record.h"
#include "platform/bounded_file.h"
#include "platform/regular_file.h"
#include "repbuilder/html_text.h"
#include "util/iso_time.h"
#include "util/report_time.h"

namespace zeljob::repbuilder {
namespace {

constexpr std::string_view kInputSuffixes[] = {"_RepDef.txt", "_UserDef.txt"};

// One line of the record as the matching needs it.
struct RecordedLine {
  std::int32_t number = 0, original = 0;
  std::string heading;  // as a block's heading reads it: "description (type)"
  LineState state = LineState::Waiting;
  std::optional<std::time_t> start, end;  // to the second, as the texts give them
  bool taken = false;
  std::vector<BlockAttempt> attempts;
};

std::optional<std::time_t> SecondOf(const std::string& iso) {
  const std::optional<WallTime> when = ParseIsoWallTime(iso);
  if (!when) return std::nullopt;
  return static_cast<std::time_t>(
      std::chrono::floor<std::chrono::seconds>(*when).time_since_epoch().count());
}

// The instant, when it names the moment `text` gives: the same local time text, to the second.
std::optional<std::time_t> Naming(const std::optional<std::time_t>& instant,
                                  const std::string* text) {
  if (!instant || text == nullptr) return std::nullopt;
  const auto when = std::chrono::system_clock::from_time_t(*instant);
  if (SanitizedUtf8(ReportTimeText(when)) != *text) return std::nullopt;
  return instant;
}

bool Agrees(Outcome outcome, LineState state) {
  switch (outcome) {
    case Outcome::kOk:
      return state == LineState::Ok || state == LineState::Reused;
    case Outcome::kFailed:
      return state == LineState::Failed || state == LineState::Ended ||
             state == LineState::FailedToStart;
    case Outcome::kSkipped:
      return state == LineState::Skipped;
    case Outcome::kUnknown:
      break;
  }
  return false;
}

// Whether `line` is the one for `block`; its instants then go to the block.
bool Takes(RecordedLine& line, ReportBlock& block) {
  if (line.taken || !Agrees(block.outcome, line.state)) return false;
  if (block.outcome == Outcome::kSkipped) {
    line.taken = true;  // no times to take; it keeps the order right
    return true;
  }
  const auto start = Naming(line.start, block.SummaryValue("Start Time"));
  const auto end = Naming(line.end, block.SummaryValue("End Time"));
  if (!start || !end) return false;
  block.recorded = {start, end};
  block.attempts = std::move(line.attempts);
  line.taken = true;
  return true;
}

std::vector<RecordedLine> ReadLines(const std::vector<RecordLine>& record) {
  std::vector<RecordedLine> lines;
  lines.reserve(record.size());
  for (const RecordLine& v : record) {
    RecordedLine l;
    l.number = v.number;
    l.original = v.original_number;
    l.heading = SanitizedUtf8(TrimmedBlanks(v.description + " (" + v.type + ")"));
    l.state = v.state;
    l.start = SecondOf(v.start);
    l.end = SecondOf(v.end);
    for (const RecordAttempt& a : v.attempts) {
      l.attempts.push_back({a.attempt, std::string(RecordWord(a.state)), SecondOf(a.start),
                            SecondOf(a.end), a.exit_status, a.signal, SanitizedUtf8(a.reason),
                            a.log_file});
    }
    lines.push_back(std::move(l));
  }
  return lines;
}

// The record's lines, indexed for matching in linear time: every candidate is tried once.
class LineMatcher {
 public:
  explicit LineMatcher(std::vector<RecordedLine> lines) : lines_(std::move(lines)) {
    std::unordered_map<std::int32_t, std::size_t> at;  // the reader refuses a number twice
    for (std::size_t i = 0; i < lines_.size(); ++i) at.emplace(lines_[i].number, i);
    copies_.resize(lines_.size());
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const RecordedLine& l = lines_[i];
      if (l.original == 0) by_heading_[l.heading].indices.push_back(i);
      const auto parent = at.find(l.original);
      if (parent == at.end() || parent->second >= i) continue;
      const RecordedLine& p = lines_[parent->second];
      if (p.number != l.number && p.heading == l.heading)
        copies_[parent->second].indices.push_back(i);
    }
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (lines_[i].original != 0 && !copies_[i].indices.empty()) copy_parents_.push_back(i);
    }
  }

  // A block that is no retry block: the next line of the job with its heading that takes it.
  bool TakeJobLine(ReportBlock& block) {
    const auto list = by_heading_.find(block.heading);
    if (list == by_heading_.end()) return false;
    Candidates& c = list->second;
    while (c.next < c.indices.size() && c.indices[c.next] < next_) ++c.next;
    const std::optional<std::size_t> taken = TakeFrom(c, block);
    if (!taken) return false;
    next_ = *taken + 1;
    parent_ = *taken;
    return true;
  }

  // A retry block: a copy of the line the last such block took; else, once those are through,
  // a copy of a copy (a repeat list that names a copy's number), whose blocks come after all
  // lines of the job, each group where its copy stands.
  bool TakeCopy(ReportBlock& block) {
    if (parent_ && TakeFrom(copies_[*parent_], block)) return true;
    for (; next_copy_parent_ < copy_parents_.size(); ++next_copy_parent_) {
      if (TakeFrom(copies_[copy_parents_[next_copy_parent_]], block)) return true;
    }
    return false;
  }

 private:
  struct Candidates {
    std::vector<std::size_t> indices;  // in record order
    std::size_t next = 0;              // those before it have been tried
  };

  std::optional<std::size_t> TakeFrom(Candidates& c, ReportBlock& block) {
    while (c.next < c.indices.size()) {
      const std::size_t i = c.indices[c.next++];
      if (Takes(lines_[i], block)) return i;
    }
    return std::nullopt;
  }

  std::vector<RecordedLine> lines_;
  std::unordered_map<std::string, Candidates> by_heading_;  // the lines of the job
  std::vector<Candidates> copies_;                          // per line: its copies
  std::vector<std::size_t> copy_parents_;                   // copies that have copies
  std::size_t next_ = 0;                                    // after the last line of the job taken
  std::optional<std::size_t> parent_;
  std::size_t next_copy_parent_ = 0;
};

// A note on the job as a whole carries the job's times, and so their instants.
void TakeJobTimes(const ReportInput& input, ReportBlock& block) {
  const std::string* start = block.SummaryValue("Start Time");
  const std::string* end = block.SummaryValue("End Time");
  const std::string* job_start = input.InfoValue("Start Time Job");
  const std::string* job_end = input.InfoValue("End Time Job");
  if (start && end && job_start && job_end && *start == *job_start && *end == *job_end)
    block.recorded = input.recorded;
}

void MatchBlocks(std::vector<RecordedLine> lines, ReportInput& input) {
  LineMatcher matcher(std::move(lines));
  for (ReportBlock& block : input.blocks) {
    if (block.is_retry) {
      matcher.TakeCopy(block);
    } else if (!matcher.TakeJobLine(block) && block.outcome != Outcome::kSkipped) {
      TakeJobTimes(input, block);
    }
  }
}

}  // namespace

std::string RecordPathFor(const std::string& input_path) {
  const std::size_t slash = input_path.rfind('/');
  const std::size_t name_at = slash == std::string::npos ? 0 : slash + 1;
  const std::string_view name = std::string_view(input_path).substr(name_at);
  for (const std::string_view suffix : kInputSuffixes) {
    if (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix) {
      return input_path.substr(0, input_path.size() - suffix.size()) + kRunRecordSuffix;
    }
  }
  return {};
}

bool TakeRecordedInstants(std::string_view record_text, const std::string& run_id,
                          ReportInput& input, std::string& why) {
  RunRecord record;
  RecordRefusal refusal;
  if (!ParseRunRecord(record_text, record, refusal)) {
    switch (refusal.fault) {
      case RecordFault::kNoJson:
        why = "it is no run record (" + refusal.json_error + ")";
        break;
      case RecordFault::kOtherVersion:
        why = "it is a run record of another version";
        break;
      case RecordFault::kBadField:
        why = "it " + refusal.reason;
        break;
      case RecordFault::kNoRecord:
      case RecordFault::kNone:
        why = "it is no run record";
        break;
    }
    return false;
  }
  if (record.run_id != run_id) {
    why = "it is the record of the run \"" + record.run_id + "\", not of " + run_id;
    return false;
  }
  input.recorded = {Naming(SecondOf(record.start), input.InfoValue("Start Time Job")),
                    Naming(SecondOf(record.reported_end), input.InfoValue("End Time Job"))};
  MatchBlocks(ReadLines(record.lines), input);
  return true;
}

bool TakeRecordedInstants(const std::string& input_path, ReportInput& input, std::string& why) {
  why.clear();
  const std::string path = RecordPathFor(input_path);
  if (path.empty()) return false;
  const int fd = OpenRegularFile(path);
  if (fd < 0) {
    if (errno != ENOENT) why = "\"" + path + "\" is not used: " + RegularFileProblem(errno);
    return false;
  }
  std::string text;
  const bool read = ReadBoundedFrom(fd, kRunRecordMaxBytes, text, &why);
  ::close(fd);
  if (read) {
    const std::size_t name_at = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
    const std::string run_id =
        path.substr(name_at, path.size() - name_at - std::string_view(kRunRecordSuffix).size());
    if (TakeRecordedInstants(text, run_id, input, why)) return true;
  }
  why = "\"" + path + "\" is not used: " + why;
  return false;
}

}  // namespace zeljob::repbuilder
