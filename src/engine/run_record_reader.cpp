/*
 * Reads a run record from JSON text and refuses it at the first field outside the schema.
 * ParseRunRecord parses the text under a memory budget, and Record goes through the tree with a
 * Checker, whose methods return false as soon as a check fails, so the refusal they share by
 * reference holds the first failure. Texts are moved out of the tree as they are checked, so a
 * value can be read as text only once. The rules that span lines (unique numbers, retry copies
 * leading to a job line) come last, when the lines have been read. The caller's record is assigned
 * only after everything has passed. JobLinesOf reuses the same walk over retry copies for records
 * already accepted.
 */
#include "engine/run_record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <unordered_map>

#include "model/attempt_rule.h"
#include "util/iso_time.h"
#include "util/json_reader.h"

namespace zeljob {
namespace {

using Type = JsonValue::Type;

// Upper limit for both the run's pid and a line's pgid; a larger value could not be held in a
// 32-bit signed pid_t.
constexpr std::int64_t kHighestPid = 2147483647;  // pid_t
constexpr std::int64_t kHighestLine = 32767;
// Just below 2^53 (9007199254740992), up to which a double holds whole numbers exactly. A higher
// limit would let neighbouring values be rounded into one another before Whole casts them to an
// integer.
constexpr std::int64_t kHighestTicks = 9000000000000000;  // what a JSON number holds exactly

// These lists are both the check and the wording of the refusal: OneOf compares the whole text,
// case included, and prints the list through ListText when nothing matches.
const std::vector<std::string> kRunStates = {"running", "finished", "stopped"};
const std::vector<std::string> kExecutors = {"local", "slurm", "slurm-steps"};
const std::vector<std::string> kNotificationKinds = {"mail", "webhook", "command", "setting"};
const std::vector<std::string> kResults = {"Finished without errors", "Finished with error(s)",
                                           "Finished with fatal error"};
// The states a record's word names, in the order a refusal lists their words.
constexpr LineState kLineStates[] = {
    LineState::Waiting,       LineState::Running, LineState::Ok,
    LineState::Failed,        LineState::Skipped, LineState::NotRun,
    LineState::FailedToStart, LineState::Ended,   LineState::Reused};

// A line in this state has ended: its end is known.
bool HasEnded(LineState state) {
  // Skipped and NotRun are left out along with Waiting and Running, so lines in those states may
  // have a null end. A state added here makes Line refuse records that hold it without an end.
  return state == LineState::Ok || state == LineState::Failed || state == LineState::Reused ||
         state == LineState::Ended || state == LineState::FailedToStart;
}

bool In(const std::vector<std::string>& list, const std::string& value) {
  for (const std::string& item : list) {
    if (item == value) return true;
  }
  return false;
}

std::string ListText(const std::vector<std::string>& list) {
  std::string text;
  for (const std::string& item : list) text += (text.empty() ? "" : ", ") + item;
  return text;
}

// The job line each line counts for; false (and the index of a line on it) for a circle.
// Every line is walked once: a walk stops at a line whose job line is known.
bool JobLineRoots(const std::vector<RecordLine>& lines,
                  const std::unordered_map<std::int32_t, std::size_t>& index,
                  std::vector<std::int32_t>* roots, std::size_t* circle) {
  // kNew is a line no walk has reached, kOnWalk one on the present walk, kKnown one whose job line
  // is in `root`. For lines numbered 41 (copy of 40), 40 (copy of 3) and 3 (a job line), the first
  // walk passes all three, finds 3 and gives it to all three; the next two starts stop at once.
  enum : char { kNew, kOnWalk, kKnown };
  std::vector<char> mark(lines.size(), kNew);
  std::vector<std::int32_t> root(lines.size(), 0);
  std::vector<std::size_t> walk;
  for (std::size_t start = 0; start < lines.size(); ++start) {
    walk.clear();
    std::int32_t found = 0;
    for (std::size_t at = start;;) {
      // Ends the walk at a line settled earlier. Without this, a long chain of retry copies would
      // be walked again from each of its lines and the cost would grow with the square of its
      // length.
      if (mark[at] == kKnown) {
        found = root[at];
        break;
      }
      // Earlier walks have turned their marks into kKnown, so kOnWalk can only mean a line of this
      // same walk: the chain has come back on itself. A line that names its own number as original
      // ends here on its second step.
      if (mark[at] == kOnWalk) {
        if (circle != nullptr) *circle = at;
        return false;
      }
      mark[at] = kOnWalk;
      walk.push_back(at);
      const std::int32_t original = lines[at].original_number;
      const auto next = original == 0 ? index.end() : index.find(original);
      // Either this is a job line, which counts for itself, or its original is not in `index`, and
      // then that original's number is the answer. LineNumbers refuses the second case before it
      // calls this function.
      if (next == index.end()) {
        found = original == 0 ? lines[at].number : original;
        break;
      }
      at = next->second;
    }
    // The whole chain shares one job line, so every line walked gets the result, and no kOnWalk
    // mark is left to be taken for a circle by the next walk.
    for (const std::size_t w : walk) {
      mark[w] = kKnown;
      root[w] = found;
    }
  }
  // Filled only on success; with a circle the function has returned before this and the caller's
  // vector is unchanged.
  if (roots != nullptr) *roots = std::move(root);
  return true;
}

// A field's name as a refusal gives it ("lines[3].state"), put together only when a check
// fails: a record of 32767 lines passes some half a million checks.
struct Name {
  // The views do not own their text. A Name built from a temporary such as `where + ".to"` is
  // valid only until the end of the full expression, so use it as an argument and do not store it.
  Name(const char* whole) : name(whole) {}
  Name(const std::string& whole) : name(whole) {}
  Name(std::string_view prefix, std::string_view name) : prefix(prefix), name(name) {}
  std::string Text() const { return std::string(prefix).append(name); }
  std::string_view prefix, name;
};

// The checks of one record; the first that fails names its field in `reason`. The texts are
// moved out of the tree, which is thrown away after.
class Checker {
 public:
  explicit Checker(RecordRefusal& refusal) : refusal_(refusal) {}

  // Returns false so that a check can end in `return Fail(...)` or `ok || Fail(...)`. It
  // overwrites what the refusal held, so a caller must stop after it for the first failing field
  // to be the one named.
  bool Fail(const Name& field, const std::string& what) {
    refusal_.fault = RecordFault::kBadField;
    refusal_.reason = "is no valid run record: " + field.Text() + " " + what;
    return false;
  }

  // The members of the object `v` that `names` gives, in that order (nullptr: not there), each
  // at most once; a member of another name is refused unless the object is `open`.
  bool Members(JsonValue& v, const std::string& where, std::initializer_list<const char*> names,
               bool open, std::vector<JsonValue*>& found) {
    if (v.type != Type::kObject) return Fail(where, "is not an object");
    const std::size_t count = names.size();
    // Also clears the pointers of the line before when the vector is reused; a stale one would
    // make a missing member look present, or a present one look given twice.
    found.assign(count, nullptr);
    std::size_t next = 0;  // the writer's order: the name after the last one found comes next
    for (auto& [key, value] : v.members) {
      std::size_t i = count;
      // Starts at the expected name and wraps round, so any order is accepted while the usual one
      // costs few comparisons. In a line, after "end" (index 6) the search starts at 7; if
      // "log_file" (index 10) follows, it is found on the fourth try.
      for (std::size_t tried = 0; tried < count; ++tried) {
        const std::size_t at = (next + tried) % count;
        if (key == names.begin()[at]) {
          i = at;
          break;
        }
      }
      // Only the top-level object is read as open. A new member inside a line, an attempt, a
      // report or another nested object is refused by this reader, so adding one there is not
      // compatible in the way a new top-level field is.
      if (i == count && open) continue;
      if (i == count || found[i] != nullptr)
        return Fail(where.empty() ? key : where + "." + key,
                    i == count ? "is no field the record may hold there" : "is given twice");
      // Points into the tree, so the results hold only while the document lives and its member
      // lists do not change.
      found[i] = &value;
      next = i + 1;
    }
    return true;
  }

  bool Required(const JsonValue* v, const Name& field) {
    // The checks that read a value call this first, so callers can hand them a nullptr from
    // Members for a member that must be there; optional members are tested for nullptr by the
    // caller instead.
    return v != nullptr || Fail(field, "is missing");
  }

  bool Text(JsonValue* v, const Name& field, std::string& out) {
    if (!Required(v, field)) return false;
    if (v->type != Type::kString) return Fail(field, "is not a text");
    // Leaves the tree's text moved from, which is why nothing may read the same value again
    // afterwards.
    out = std::move(v->text);
    return true;
  }

  // A text that names a file: no NUL byte, which no path can hold.
  bool Path(JsonValue* v, const Name& field, std::string& out) {
    if (!Text(v, field, out)) return false;
    return out.find('\0') == std::string::npos || Fail(field, "holds a NUL byte");
  }

  bool Whole(const JsonValue* v, const Name& field, std::int64_t low, std::int64_t high,
             std::int64_t& out) {
    if (!Required(v, field)) return false;
    // NaN fails the floor comparison and infinity fails the range, so the cast below only sees
    // values it can hold. The limits passed in must themselves be exact as doubles. With 1 to
    // 32767, a value of 2.5 is refused as "is not a whole number from 1 to 32767 (2.5)".
    if (v->type != Type::kNumber || std::floor(v->number) != v->number ||
        v->number < static_cast<double>(low) || v->number > static_cast<double>(high)) {
      char shown[40] = "";
      if (v->type == Type::kNumber) std::snprintf(shown, sizeof shown, " (%.17g)", v->number);
      return Fail(field, "is not a whole number from " + std::to_string(low) + " to " +
                             std::to_string(high) + shown);
    }
    out = static_cast<std::int64_t>(v->number);
    return true;
  }

  bool Time(JsonValue* v, const Name& field, bool may_be_null, std::string& out) {
    if (!Required(v, field)) return false;
    // A null stamp is handed on as an empty string, the form the record structs use for "no time".
    // Clearing first keeps an older value in `out` from surviving it.
    out.clear();
    if (may_be_null && v->type == Type::kNull) return true;
    if (v->type != Type::kString || !IsRecordTime(v->text))
      return Fail(field,
                  std::string("is not a time stamp of the form 2026-12-21T17:43:42.123+01:00") +
                      " with a real date and time" + (may_be_null ? " (or null)" : ""));
    out = std::move(v->text);
    return true;
  }

  bool OneOf(const JsonValue* v, const Name& field, const std::vector<std::string>& list,
             std::string& out) {
    if (!Required(v, field)) return false;
    if (v->type != Type::kString || !In(list, v->text))
      return Fail(field, "is not one of: " + ListText(list));
    // Copied, not moved: the value is const here, unlike in Text and Time.
    out = v->text;
    return true;
  }

  bool State(const JsonValue* v, const Name& field, LineState& out) {
    if (!Required(v, field)) return false;
    const std::optional<LineState> state =
        v->type == Type::kString ? LineStateOfRecordWord(v->text) : std::nullopt;
    // A value that is no string and a word that names no state both arrive here as nullopt and get
    // the same message.
    if (!state) {
      std::string words;
      for (const LineState s : kLineStates)
        words += (words.empty() ? "" : ", ") + std::string(RecordWord(s));
      return Fail(field, "is not one of: " + words);
    }
    out = *state;
    return true;
  }

  bool RunId(JsonValue* v, const Name& field, std::string& out) {
    if (!Text(v, field, out)) return false;
    const std::string prefix = "TarkJob~";
    // The size must exceed the prefix, so "TarkJob~" alone is refused; "TarkJob~12a" passes the
    // prefix and fails at the "a". The digits are not turned into a number, so their count has no
    // limit here.
    bool digits = out.size() > prefix.size() && out.compare(0, prefix.size(), prefix) == 0;
    for (std::size_t i = prefix.size(); digits && i < out.size(); ++i)
      digits = out[i] >= '0' && out[i] <= '9';
    return digits || Fail(field, "is not a run id (TarkJob~ and digits)");
  }

  // A run named by its id and record ("resumes", a line's "taken_from").
  bool Run(JsonValue& v, const std::string& where, std::string& run_id, std::string& record) {
    std::vector<JsonValue*> f;
    // The order of the && matters: `f` has its two entries only once Members has passed. Both
    // entries are required, as RunId and Path refuse a nullptr.
    return Members(v, where, {"run_id", "record"}, false, f) &&
           RunId(f[0], where + ".run_id", run_id) && Path(f[1], where + ".record", record);
  }

  bool Report(JsonValue* v, const std::string& where, RecordReport& out) {
    std::vector<JsonValue*> f;
    if (!Required(v, where) || !Members(*v, where, {"path", "made"}, false, f)) return false;
    if (!Path(f[0], where + ".path", out.path) || !Required(f[1], where + ".made")) return false;
    if (f[1]->type != Type::kBool) return Fail(where + ".made", "is not true or false");
    out.made = f[1]->boolean;
    return true;
  }

  // What Slurm's accounting told of a step: a job id, the rest where known.
  bool Slurm(JsonValue* v, const std::string& where, std::optional<SlurmStepEnd>& out) {
    // A missing member is accepted as "nothing known", with `out` emptied; a null is not, because
    // Members then finds no object.
    out.reset();
    if (v == nullptr) return true;
    std::vector<JsonValue*> f;
    if (!Members(*v, where,
                 {"job_id", "step_id", "node_list", "state", "cancelled_by", "exit_code",
                  "elapsed_s", "max_rss"},
                 false, f))
      return false;
    // Filled apart and moved into `out` at the end, so a step that fails halfway leaves `out`
    // empty.
    SlurmStepEnd s;
    const std::string at = where + ".";
    if (!Text(f[0], Name{at, "job_id"}, s.job_id)) return false;
    if (s.job_id.empty()) return Fail(Name{at, "job_id"}, "is empty");
    std::string* texts[] = {&s.step_id, &s.node_list, &s.state, &s.cancelled_by, &s.exit_code};
    static constexpr const char* kTextNames[] = {"step_id", "node_list", "state", "cancelled_by",
                                                 "exit_code"};
    // `texts`, `kTextNames` and positions 1 to 5 of the names given to Members run in the same
    // order; the shift by one passes over "job_id". Inserting a name there means changing all
    // three, and the indexes 6 and 7 below.
    for (std::size_t i = 0; i < std::size(texts); ++i) {
      if (f[i + 1] != nullptr && !Text(f[i + 1], Name{at, kTextNames[i]}, *texts[i])) return false;
    }
    std::int64_t value = 0;
    if (f[6] != nullptr) {
      if (!Whole(f[6], Name{at, "elapsed_s"}, 0, kHighestTicks, value)) return false;
      s.elapsed_s = value;
    }
    if (f[7] != nullptr) {
      if (!Whole(f[7], Name{at, "max_rss"}, 0, kHighestTicks, value)) return false;
      s.max_rss = value;
    }
    out = std::move(s);
    return true;
  }

  // One ended attempt of a line with retries.
  bool Attempt(JsonValue& v, const std::string& where, RecordAttempt& a) {
    std::vector<JsonValue*> f;
    if (!Members(v, where,
                 {"attempt", "start", "end", "state", "exit_status", "signal", "reason", "log_file",
                  "slurm"},
                 false, f))
      return false;
    const std::string at = where + ".";
    std::int64_t number = 0, value = 0;
    // The highest attempt number is one above kMaxRetries because the first try counts as attempt
    // 1. Both stamps are required and may not be null, since only attempts that ended are
    // recorded.
    if (!Whole(f[0], Name{at, "attempt"}, 1, kMaxRetries + 1, number) ||
        !Time(f[1], Name{at, "start"}, false, a.start) ||
        !Time(f[2], Name{at, "end"}, false, a.end) || !State(f[3], Name{at, "state"}, a.state))
      return false;
    a.attempt = static_cast<std::int32_t>(number);
    // State accepts any record word, so the narrower set for an ended attempt is checked here;
    // "running" or "reused" passes the call above and is refused now.
    if (a.state != LineState::Ok && a.state != LineState::Failed &&
        a.state != LineState::FailedToStart && a.state != LineState::Ended)
      return Fail(Name{at, "state"}, "is not one of: ok, failed, failed to start, ended");
    a.exit_status.reset();
    // In an attempt, null means the same as a missing member: the status is not known. The same
    // goes for the signal below.
    if (f[4] != nullptr && f[4]->type != Type::kNull) {
      if (!Whole(f[4], Name{at, "exit_status"}, 0, 255, value)) return false;
      a.exit_status = static_cast<std::int32_t>(value);
    }
    a.signal.reset();
    if (f[5] != nullptr && f[5]->type != Type::kNull) {
      if (!Whole(f[5], Name{at, "signal"}, 1, 128, value)) return false;
      a.signal = static_cast<std::int32_t>(value);
    }
    if (f[6] != nullptr && !Text(f[6], Name{at, "reason"}, a.reason)) return false;
    return Path(f[7], Name{at, "log_file"}, a.log_file) && Slurm(f[8], at + "slurm", a.slurm);
  }

  bool Attempts(JsonValue& v, const std::string& where, std::vector<RecordAttempt>& out) {
    if (v.type != Type::kArray) return Fail(where, "is not a list");
    // Checked before the resize, so an overlong list is refused without making room for its
    // entries.
    if (v.items.size() > static_cast<std::size_t>(kMaxRetries) + 1)
      return Fail(where, "has more than " + std::to_string(kMaxRetries + 1) + " attempts");
    out.resize(v.items.size());
    for (std::size_t i = 0; i < v.items.size(); ++i) {
      const std::string at = where + "[" + std::to_string(i) + "]";
      if (!Attempt(v.items[i], at, out[i])) return false;
      // Attempts must count up from 1 without gaps: the entry at index 2 must say 3. This also
      // rules out duplicates.
      if (out[i].attempt != static_cast<std::int32_t>(i) + 1)
        return Fail(at + ".attempt", "is not " + std::to_string(i + 1) + " (attempts in order)");
    }
    return true;
  }

  // One entry of "notifications": what was sent to whom, and why it failed when it did.
  bool Notification(JsonValue& v, const std::string& where, RecordNotification& n) {
    std::vector<JsonValue*> f;
    if (!Members(v, where, {"what", "to", "sent", "reason"}, false, f) ||
        !OneOf(f[0], where + ".what", kNotificationKinds, n.what) ||
        !Text(f[1], where + ".to", n.to) || !Required(f[2], where + ".sent"))
      return false;
    if (f[2]->type != Type::kBool) return Fail(where + ".sent", "is not true or false");
    n.sent = f[2]->boolean;
    // The reason is optional here and is not tied to `sent`; in a removed run it is required.
    return f[3] == nullptr || Text(f[3], where + ".reason", n.reason);
  }

  bool RemovedRun(JsonValue& v, const std::string& where, RecordRemovedRun& out) {
    std::vector<JsonValue*> f;
    // The Required calls for "run_ids" and "removed" must stay ahead of the type checks below,
    // which go through those pointers without testing them.
    if (!Members(v, where, {"run_folder", "run_ids", "start", "removed", "reason"}, false, f) ||
        !Path(f[0], where + ".run_folder", out.run_folder) || !Required(f[1], where + ".run_ids") ||
        !Time(f[2], where + ".start", false, out.start) || !Required(f[3], where + ".removed") ||
        !Text(f[4], where + ".reason", out.reason))
      return false;
    if (out.run_folder.empty() || out.run_folder.front() != '/')
      return Fail(where + ".run_folder", "is not an absolute path");
    if (f[1]->type != Type::kArray) return Fail(where + ".run_ids", "is not a list");
    for (JsonValue& id : f[1]->items) {
      // Added before it is checked so that RunId can write into it; the index in the field's name
      // is therefore the size less one. An empty list is accepted.
      out.run_ids.emplace_back();
      if (!RunId(&id, where + ".run_ids[" + std::to_string(out.run_ids.size() - 1) + "]",
                 out.run_ids.back()))
        return false;
    }
    if (f[3]->type != Type::kBool) return Fail(where + ".removed", "is not true or false");
    out.removed = f[3]->boolean;
    return true;
  }

  bool Line(JsonValue& v, const std::string& where, RecordLine& l) {
    // Shares one vector across all lines to save an allocation for each. The calls below for
    // taken_from, attempts and slurm use vectors of their own; if one of them used line_fields_,
    // the pointers still needed here would be overwritten.
    std::vector<JsonValue*>& f = line_fields_;
    if (!Members(v, where,
                 {"number", "original_number", "description", "type", "state", "start", "end",
                  "exit_status", "signal", "reason", "log_file", "status_file", "summary_file",
                  "taken_from", "pgid", "pgid_start", "attempts", "slurm"},
                 false, f))
      return false;
    const std::string at = where + ".";
    std::int64_t number = 0, original = 0, ignored = 0;
    if (!Whole(f[0], Name{at, "number"}, 1, kHighestLine, number) ||
        !Whole(f[1], Name{at, "original_number"}, 0, kHighestLine, original) ||
        !Text(f[2], Name{at, "description"}, l.description) ||
        !Text(f[3], Name{at, "type"}, l.type) || !State(f[4], Name{at, "state"}, l.state) ||
        !Time(f[5], Name{at, "start"}, true, l.start) || !Time(f[6], Name{at, "end"}, true, l.end))
      return false;
    l.number = static_cast<std::int32_t>(number);
    l.original_number = static_cast<std::int32_t>(original);
    // The status and signal are checked but not kept, as RecordLine has no field for them. Unlike
    // in an attempt, a null is refused here and an unknown value has to be left out.
    if (f[7] != nullptr && !Whole(f[7], Name{at, "exit_status"}, INT32_MIN, INT32_MAX, ignored))
      return false;
    if (f[8] != nullptr && !Whole(f[8], Name{at, "signal"}, 0, 128, ignored)) return false;
    if (f[9] != nullptr && !Text(f[9], Name{at, "reason"}, l.reason)) return false;
    if (!Path(f[10], Name{at, "log_file"}, l.log_file) ||
        !Path(f[11], Name{at, "status_file"}, l.status_file))
      return false;
    if (f[12] != nullptr && !Path(f[12], Name{at, "summary_file"}, l.summary_file)) return false;
    if (f[13] != nullptr &&
        !Run(*f[13], at + "taken_from", l.taken_from_run_id, l.taken_from_record))
      return false;
    // One without the other is refused, and the message names the one that is missing. The pair is
    // what identifies a process group: its number, and the start time of its leader.
    if ((f[14] == nullptr) != (f[15] == nullptr))
      return Fail(Name{at, f[14] == nullptr ? "pgid" : "pgid_start"},
                  "is missing (pgid and pgid_start come together)");
    if (f[14] != nullptr) {
      std::int64_t start = 0;
      // Starts at 1 because 0 in RecordLine stands for "not known", which the record expresses by
      // leaving both members out.
      if (!Whole(f[14], Name{at, "pgid"}, 1, kHighestPid, l.pgid) ||
          !Whole(f[15], Name{at, "pgid_start"}, 0, kHighestTicks, start))
        return false;
      l.pgid_start = static_cast<std::uint64_t>(start);
    }
    if (f[16] != nullptr && !Attempts(*f[16], at + "attempts", l.attempts)) return false;
    if (!Slurm(f[17], at + "slurm", l.slurm)) return false;
    // The pointer is known to be null, so Required serves only to give the usual "is missing"
    // refusal. A reused line needs the run it was taken from.
    if (l.state == LineState::Reused && f[13] == nullptr)
      return Required(f[13], Name{at, "taken_from"});
    // Only this direction is checked: an ended line needs an end, but an end on a line in another
    // state is not refused.
    if (HasEnded(l.state) && l.end.empty())
      return Fail(Name{at, "end"},
                  "is null for a line in the state " + std::string(RecordWord(l.state)));
    return true;
  }

  // Line numbers once each; retry copies go back to a line of the record, never in a circle.
  bool LineNumbers(const std::vector<RecordLine>& lines) {
    std::unordered_map<std::int32_t, std::size_t> index;
    index.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // emplace keeps the first entry, so `it` leads to the earlier line. If lines[4] and lines[7]
      // both have number 12, the refusal reads "lines[7].number is 12, as lines[4].number is".
      const auto [it, added] = index.emplace(lines[i].number, i);
      if (!added)
        return Fail("lines[" + std::to_string(i) + "].number",
                    "is " + std::to_string(lines[i].number) + ", as lines[" +
                        std::to_string(it->second) + "].number is");
    }
    // Runs after the index is complete, because a retry copy may stand before its original in the
    // list. It must also come before the walk, which would take an unknown original for a job
    // line.
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::int32_t original = lines[i].original_number;
      if (original != 0 && index.count(original) == 0)
        return Fail("lines[" + std::to_string(i) + "].original_number",
                    "is " + std::to_string(original) + ", the number of no line of the record");
    }
    std::size_t circle = 0;
    if (!JobLineRoots(lines, index, nullptr, &circle))
      return Fail("lines[" + std::to_string(circle) + "].original_number",
                  "leads back to that line itself through retry copies");
    return true;
  }

 private:
  RecordRefusal& refusal_;
  std::vector<JsonValue*> line_fields_;  // reused from line to line
};

bool Record(JsonValue& doc, RunRecord& r, RecordRefusal& refusal) {
  Checker c(refusal);
  // Format and version are settled before any other field, so a different kind of JSON or another
  // version gets its own fault and not a complaint about some field.
  if (doc.type != Type::kObject || doc.StringAt("format") != kRunRecordFormat) {
    refusal.fault = RecordFault::kNoRecord;
    refusal.reason = "is not a ZelJob run record";
    return false;
  }
  const JsonValue* version = doc.Find("version");
  // A version that is missing or is no number is shown as "none" in the message.
  if (version == nullptr || version->type != Type::kNumber ||
      version->number != kRunRecordVersion) {
    char shown[40] = "none";
    if (version != nullptr && version->type == Type::kNumber)
      std::snprintf(shown, sizeof shown, "%.17g", version->number);
    refusal.fault = RecordFault::kOtherVersion;
    refusal.reason =
        std::string("is a ZelJob run record of a version this program does not read (") + shown +
        "; it reads " + std::to_string(kRunRecordVersion) + ")";
    return false;
  }
  std::vector<JsonValue*> f;
  // Fields the schema does not name are passed over: a later version may add some.
  if (!c.Members(
          doc, "",
          {"format",  "version",      "run_id",        "job_file",    "job_description", "host",
           "boot_id", "pid",          "pid_start",     "executor",    "start",           "end",
           "state",   "result",       "exit_status",   "run_folder",  "reports",         "resumes",
           "lines",   "reported_end", "notifications", "removed_runs"},
          true, f))
    return false;
  std::int64_t start_ticks = 0;
  // The indexes into `f` follow the list of names above, so a new name belongs at the end of that
  // list; one put in the middle shifts the indexes after it. The fields tested for nullptr here,
  // boot_id and pid_start, may be left out and keep their defaults, empty and 0.
  if (!c.RunId(f[2], "run_id", r.run_id) || !c.Path(f[3], "job_file", r.job_file) ||
      !c.Text(f[4], "job_description", r.job_description) || !c.Text(f[5], "host", r.host) ||
      (f[6] != nullptr && !c.Text(f[6], "boot_id", r.boot_id)) ||
      !c.Whole(f[7], "pid", 1, kHighestPid, r.pid) ||
      (f[8] != nullptr && !c.Whole(f[8], "pid_start", 0, kHighestTicks, start_ticks)) ||
      !c.OneOf(f[9], "executor", kExecutors, r.executor) ||
      !c.Time(f[10], "start", false, r.start) || !c.OneOf(f[12], "state", kRunStates, r.state))
    return false;
  r.pid_start = static_cast<std::uint64_t>(start_ticks);
  // An empty job file is a job that was never saved; any other must be absolute.
  if (!r.job_file.empty() && r.job_file.front() != '/')
    return c.Fail("job_file", "is not an absolute path");
  // While the run goes it has no end, result or exit status; once it has ended, all three.
  const bool running = r.state == "running";
  // Passing `running` as the null permission makes a null end fail for a run that is over. A stamp
  // on a running one gets through here and is refused just below. The result and status must be
  // present either way, as null while running.
  if (!c.Time(f[11], "end", running, r.end) || !c.Required(f[13], "result") ||
      !c.Required(f[14], "exit_status"))
    return false;
  if (running) {
    if (!r.end.empty()) return c.Fail("end", "is not null while the run is running");
    if (!f[13]->IsNull()) return c.Fail("result", "is not null while the run is running");
    if (!f[14]->IsNull()) return c.Fail("exit_status", "is not null while the run is running");
  } else {
    std::int64_t status = 0;
    if (!c.OneOf(f[13], "result", kResults, r.result) ||
        !c.Whole(f[14], "exit_status", 0, 2, status))
      return false;
    r.exit_status = static_cast<std::int32_t>(status);
  }
  if (f[15] != nullptr && !c.Path(f[15], "run_folder", r.run_folder)) return false;
  if (f[19] != nullptr && !c.Time(f[19], "reported_end", true, r.reported_end)) return false;
  std::vector<JsonValue*> reports;
  if (!c.Required(f[16], "reports") ||
      !c.Members(*f[16], "reports", {"admin", "user"}, false, reports) ||
      !c.Report(reports[0], "reports.admin", r.admin_report) ||
      !c.Report(reports[1], "reports.user", r.user_report) || !c.Required(f[17], "resumes"))
    return false;
  // Unlike a line's taken_from, which is left out when there is none, "resumes" must be there and
  // is null for a run that resumes nothing.
  if (!f[17]->IsNull() && !c.Run(*f[17], "resumes", r.resumes_run_id, r.resumes_record))
    return false;
  if (!c.Required(f[18], "lines")) return false;
  if (f[18]->type != Type::kArray) return c.Fail("lines", "is not a list");
  r.lines.clear();
  r.lines.reserve(f[18]->items.size());
  for (JsonValue& item : f[18]->items) {
    // Line fills a freshly made entry, so optional members that are absent keep the defaults of
    // RecordLine.
    r.lines.emplace_back();
    if (!c.Line(item, "lines[" + std::to_string(r.lines.size() - 1) + "]", r.lines.back()))
      return false;
  }
  if (f[20] != nullptr) {
    if (f[20]->type != Type::kArray) return c.Fail("notifications", "is not a list");
    for (JsonValue& item : f[20]->items) {
      r.notifications.emplace_back();
      if (!c.Notification(item, "notifications[" + std::to_string(r.notifications.size() - 1) + "]",
                          r.notifications.back()))
        return false;
    }
  }
  if (f[21] != nullptr) {
    if (f[21]->type != Type::kArray) return c.Fail("removed_runs", "is not a list");
    for (JsonValue& item : f[21]->items) {
      r.removed_runs.emplace_back();
      if (!c.RemovedRun(item, "removed_runs[" + std::to_string(r.removed_runs.size() - 1) + "]",
                        r.removed_runs.back()))
        return false;
    }
  }
  // Needs the whole list, since a line may refer to one that comes after it.
  return c.LineNumbers(r.lines);
}

}  // namespace

std::size_t RunRecordMemoryBudget(std::size_t text_size) {
  // A line has at most 19 values (itself, 16 members, taken_from's two), an object's list
  // holds a name beside each, and the list of lines may stand at twice its length as it grows.
  constexpr std::size_t kValue = sizeof(std::pair<std::string, JsonValue>);
  constexpr std::size_t kStructure = (kHighestLine * 19 + 64) * kValue + 2 * kHighestLine * kValue;
  // The smaller limit holds, plus 1 MiB on top, so even an empty text has some room. A text of
  // 1000 bytes gets 16000 + 1048576 = 1064576 bytes; for large texts the second term takes over
  // and the budget grows by only two bytes for each byte of text.
  return std::min(16 * text_size, 2 * text_size + kStructure) + (1u << 20);
}

bool ParseRunRecord(std::string_view text, RunRecord& record, RecordRefusal& refusal) {
  // Clears what an earlier call left, so after a success the fault is kNone and both texts are
  // empty.
  refusal = {};
  std::optional<JsonValue> doc =
      ParseJson(text, refusal.json_error, RunRecordMemoryBudget(text.size()));
  if (!doc) {
    refusal.fault = RecordFault::kNoJson;
    refusal.reason = "is not a ZelJob run record (no JSON: " + refusal.json_error + ")";
    return false;
  }
  // Read into a local record, as Record fills its fields while checking; a refusal midway would
  // otherwise leave the caller with a mix of old and new values.
  RunRecord read;
  if (!Record(*doc, read, refusal)) return false;
  record = std::move(read);
  return true;
}

bool ParseRunRecord(std::string_view text, RunRecord& record, std::string& reason) {
  RecordRefusal refusal;
  const bool read = ParseRunRecord(text, record, refusal);
  // Set only on a refusal; after a success the caller's string is as it was.
  if (!read) reason = std::move(refusal.reason);
  return read;
}

std::vector<std::int32_t> JobLinesOf(const std::vector<RecordLine>& lines) {
  std::unordered_map<std::int32_t, std::size_t> index;
  index.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) index.emplace(lines[i].number, i);
  std::vector<std::int32_t> roots;
  // An accepted record has no circle. For other input that has one, the result still has one entry
  // per line, all 0, which is no valid line number.
  if (!JobLineRoots(lines, index, &roots, nullptr)) roots.assign(lines.size(), 0);
  return roots;
}

}  // namespace zeljob
