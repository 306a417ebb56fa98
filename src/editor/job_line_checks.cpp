/*
 * Checks the fields of one job line against the job's other lines and shows a message for what it
 * refuses. Lists of job line numbers are split by BadListItems, and ProblemOf judges each item
 * with LineExists and KeepsOrder. CheckStringWithLines and CheckListOnOk turn the resulting items
 * into at most one box, while Batchline_Okay takes a single item straight to ProblemOf. The
 * remaining checks look at the number field, the type, program and output files, and lines that
 * repeat themselves. No state is kept between calls.
 */
#include "editor/job_line_checks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>

#include "model/job_line_number.h"
#include "model/job_line_types.h"
#include "platform/message_box.h"
#include "util/number_text.h"

namespace zeljob {
namespace {

void Warn(const std::string& prompt, const std::string& title) {
  ShowMessage(prompt, title, MsgButtons::Ok, MsgIcon::Exclamation);
}

// Whether a line of the job carries `number` as the table reads it (0 for a line without one).
bool LineExists(std::int64_t number, const JobSpec& job) {
  return std::any_of(job.lines.begin(), job.lines.end(), [number](const JobLineSpec& line) {
    return line.number_rounded.value_or(0) == number;
  });
}

// The ordering rule of a check name for item n on line c; true for a name without a rule.
bool KeepsOrder(const std::string& type_of_check, std::int64_t n, std::int64_t c,
                std::string& message) {
  if (type_of_check == kCheckWait) {
    message = "Job Line can only wait for lower job line numbers !";
    return n < c;
  }
  if (type_of_check == kCheckSkipOnError || type_of_check == kCheckSkipOnSuccess) {
    message = "Only job lines with a higher number can be skipped !";
    return n > c;
  }
  // The line's own number is allowed here, unlike in the other rules; ConfirmSelfRepeat asks about
  // that case separately.
  if (type_of_check == kCheckRepeatOnError || type_of_check == kCheckRepeatOnSuccess) {
    message = "Only this job line or job lines with a lower number can be repeated !";
    return n <= c;
  }
  return true;
}

}  // namespace

// Only reads the number. The range is left to the callers, so 40000 comes back as a number and is
// refused in Check_BatchLineNr.
std::optional<std::uint64_t> JobLineNumberOfField(const std::string& text) {
  return ParseDigits(text);
}

bool Check_BatchLineNr(BatchLineField& field, const JobSpec& job) {
  if (TrimBlanks(field.text).empty()) {
    Warn("Please fill Job Line", "Job Line");
    return false;
  }
  const std::optional<std::uint64_t> n = JobLineNumberOfField(field.text);
  // The range is tested on the unsigned value, which makes the cast to a signed number below
  // lossless.
  if (!n || *n < 1 || *n > static_cast<std::uint64_t>(kHighestJobLineNumber)) {
    Warn("Only numeric Job Line numbers between 1 and 32767 allowed ", "Job Line");
    field.text = field.OldBatchLineText;
    return false;
  }
  const auto number = static_cast<std::int64_t>(*n);
  if (number != field.OldBatchLineNr && LineExists(number, job)) {
    Warn("This Job Line number already exists", "Job Line");
    field.text = field.OldBatchLineText;
    return false;
  }
  return true;
}

bool Check_BatchLineType(const std::string& type_text) {
  if (!type_text.empty()) return true;
  Warn("Please fill Job Line type", "Job Line Type");
  return false;
}

namespace {

// What is wrong with one trimmed item of a list on line `c`; nothing when it is taken.
struct ItemProblem {
  // The main text of the message box; reason is the line that stands for this item in the box's
  // detail.
  std::string message;
  std::string reason;
  bool ordering_only = false;  // the item names a line; only the ordering rule is broken
};

// The tests run from the form of the item to its meaning, and the first that fails decides. The
// ordering rule comes last, so ordering_only is set only for an item that names an existing line.
std::optional<ItemProblem> ProblemOf(std::int64_t c, const std::string& item,
                                     const std::string& TypeOfCheck, const JobSpec& job) {
  if (item.find(' ') != std::string::npos)
    return ItemProblem{"Job Line Numbers must be separated with commas !",
                       item + ": numbers must be separated with commas"};
  const std::optional<std::int32_t> n = ParseWholeNumber32(item);
  // Comes before the existence test, because the number of a new line is not yet in the job and
  // would otherwise be reported as missing.
  if (TypeOfCheck == kCheckWait && n && *n == c)
    return ItemProblem{"Job Line cannot wait for itself !", item + ": the line itself"};
  // An item that is no whole 32-bit number names no job line.
  if (!n || !LineExists(*n, job)) {
    const std::string shown = n ? std::to_string(*n) : item;
    // Chooses between three reasons: 12 is in range but no line has it, 40000 is outside 1 to
    // 32767, and "abc" is no number. Digits too long for 32 bits leave n empty, yet ParseDigits
    // can still read them, so they get the range reason as well.
    const bool in_range = n && *n >= 1 && *n <= kHighestJobLineNumber;
    std::string reason = shown + ": no job line has this number";
    if (!in_range && (n || ParseDigits(item)))
      reason = shown + ": job line numbers go from 1 to " + std::to_string(kHighestJobLineNumber);
    else if (!n)
      reason = shown + ": not a job line number";
    return ItemProblem{"Job Line " + shown + " does not exist !", reason};
  }
  std::string message;
  if (KeepsOrder(TypeOfCheck, *n, c, message)) return std::nullopt;
  const std::string current = std::to_string(c);
  // This wording fits the repeat lists, where an item fails only by being higher; the wait and
  // skip lists replace it below.
  std::string broken = "higher than " + current;
  if (TypeOfCheck == kCheckWait) broken = "not lower than " + current;
  if (TypeOfCheck == kCheckSkipOnError || TypeOfCheck == kCheckSkipOnSuccess)
    broken = "not higher than " + current;
  return ItemProblem{message, std::to_string(*n) + ": " + broken, true};
}

// The current line's number, or nothing while it has none (no rule applies then).
std::optional<std::int64_t> CurrentNumber(const std::string& Current_BatchLineNr) {
  const std::optional<std::uint64_t> current = JobLineNumberOfField(Current_BatchLineNr);
  if (!current) return std::nullopt;
  // Capping at the largest signed value keeps a huge number from turning negative in the cast and
  // reversing the ordering rules.
  return static_cast<std::int64_t>(
      std::min<std::uint64_t>(*current, std::numeric_limits<std::int64_t>::max()));
}

// Joins the reasons of either the tolerated or the refused items, one per line, with no line break
// at the end.
std::string Reasons(const std::vector<BadListItem>& items, bool tolerated) {
  std::string detail;
  for (const BadListItem& item : items) {
    if (item.tolerated != tolerated) continue;
    if (!detail.empty()) detail += '\n';
    detail += item.reason;
  }
  return detail;
}

// One box for the refused items; true when there were none.
bool RefuseBadItems(const std::vector<BadListItem>& items, const std::string& TypeOfCheck) {
  for (const BadListItem& item : items) {
    if (item.tolerated) continue;
    Message box{item.message, TypeOfCheck, MsgButtons::Ok, MsgIcon::Exclamation, std::nullopt};
    // The first refused item gives the message, and the detail names all refused ones; returning
    // after that keeps it to a single box.
    box.detail = Reasons(items, false);
    ShowMessage(box);
    return false;
  }
  return true;
}

}  // namespace

std::vector<BadListItem> BadListItems(const std::string& Current_BatchLineNr,
                                      const std::string& StringWithLines,
                                      const std::string& TypeOfCheck, const JobSpec& job,
                                      const LoadedList& loaded) {
  std::vector<BadListItem> bad;
  const std::optional<std::int64_t> c = CurrentNumber(Current_BatchLineNr);
  // Without a current number the ordering rules have nothing to compare with, so the list passes
  // as a whole.
  if (!c) return bad;
  // Empty items are passed over, so leading, doubled and trailing commas are accepted.
  for (std::string_view raw : SplitJobLineList(StringWithLines)) {
    const std::string_view trimmed = TrimBlanks(raw);
    if (trimmed.empty()) continue;
    const std::string item(trimmed);
    std::optional<ItemProblem> problem = ProblemOf(*c, item, TypeOfCheck, job);
    if (!problem) continue;
    BadListItem b;
    // The pointer difference is an offset only while both views point into StringWithLines itself,
    // so no copy may come between. In " 3, 40" the item 40 has offset 4 and length 2.
    b.offset = static_cast<std::size_t>(trimmed.data() - StringWithLines.data());
    b.length = trimmed.size();
    b.message = std::move(problem->message);
    b.reason = std::move(problem->reason);
    std::string unused;
    const std::optional<std::int32_t> n = ParseWholeNumber32(item);
    // Tolerated means the item was in the loaded list and already broke the rule against the
    // number the line had then. A line loaded as 5 that waits for 7 keeps it with a warning. If
    // the line was loaded as 8 and is now renumbered to 5, waiting for 7 was in order before, so
    // it is refused.
    b.tolerated = problem->ordering_only && loaded.number >= 0 && n &&
                  ListNamesLine(loaded.text, std::to_string(*n)) &&
                  !KeepsOrder(TypeOfCheck, *n, loaded.number, unused);
    bad.push_back(std::move(b));
  }
  return bad;
}

bool CheckStringWithLines(const std::string& Current_BatchLineNr,
                          const std::string& StringWithLines, const std::string& TypeOfCheck,
                          const JobSpec& job) {
  // No loaded list is passed, so its number stays -1, nothing is tolerated and each bad item
  // counts as refused.
  return RefuseBadItems(BadListItems(Current_BatchLineNr, StringWithLines, TypeOfCheck, job),
                        TypeOfCheck);
}

std::optional<BadListItem> CheckListOnOk(const std::string& Current_BatchLineNr,
                                         const std::string& StringWithLines,
                                         const std::string& TypeOfCheck, const JobSpec& job,
                                         const LoadedList& loaded) {
  const std::vector<BadListItem> bad =
      BadListItems(Current_BatchLineNr, StringWithLines, TypeOfCheck, job, loaded);
  // False means that at least one item is not tolerated, so the loop below finds it and returns.
  // Past this block, bad holds tolerated items only.
  if (!RefuseBadItems(bad, TypeOfCheck)) {
    for (const BadListItem& item : bad)
      if (!item.tolerated) return item;
  }
  if (!bad.empty()) {
    // A loaded job keeps what a run takes; the rule holds for what is entered here.
    Message box{bad.front().message, TypeOfCheck, MsgButtons::Ok, MsgIcon::Exclamation,
                std::nullopt};
    box.detail = "Kept as loaded, since a run takes it as it stands:\n" + Reasons(bad, true);
    ShowMessage(box);
  }
  return std::nullopt;
}

// Unlike the list checks, this one does not pass over an empty item, and it tolerates nothing from
// a loaded list. The trimmed text goes back to the caller even when the check fails.
bool Batchline_Okay(const std::string& Current_BatchLineNr, std::string& sBatchline_Nr,
                    const std::string& TypeOfCheck, const JobSpec& job) {
  sBatchline_Nr = std::string(TrimBlanks(sBatchline_Nr));
  const std::optional<std::int64_t> c = CurrentNumber(Current_BatchLineNr);
  if (!c) return true;
  const std::optional<ItemProblem> problem = ProblemOf(*c, sBatchline_Nr, TypeOfCheck, job);
  if (!problem) return true;
  Warn(problem->message, TypeOfCheck);
  return false;
}

bool Check_OwnBatchfile(const std::string& type_text, const std::string& batchfile) {
  if (type_text != kUserBatchfile) return true;
  if (TrimBlanks(batchfile).empty()) {
    Warn("Please specify user defined batch file", "User Defined Batch File");
    return false;
  }
  if (!File_exists(batchfile)) {
    Warn("File " + batchfile + " does not exist", "User Defined Batch File");
    return false;
  }
  return true;
}

bool File_exists(const std::string& file_name) {
  if (file_name.empty()) return false;
  // With the error code overload a failing lookup does not throw; a path that cannot be examined
  // counts as no file.
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(file_name, ec);
  return !ec && std::filesystem::exists(st) && !std::filesystem::is_directory(st);
}

bool Check_WritableFile(const std::string& file_name, const std::string& label) {
  const std::string name(TrimBlanks(file_name));
  if (File_exists(name)) return true;
  // A blank name passes without a probe.
  if (name.empty()) return true;
  bool written = false;
  // O_EXCL makes the open fail if anything already has this name, so a file opened here is surely
  // the one just created and may be deleted. A link to a missing target also gives EEXIST;
  // File_exists then says no and the warning is shown.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666);
  if (fd >= 0) {
    ::close(fd);
    // The probe counts only if its file could be removed again.
    written = ::unlink(name.c_str()) == 0;
  } else if (errno == EEXIST) {
    // It appeared since the test above: someone else's file, never ours to delete.
    written = File_exists(name);
  }
  if (!written) Warn("Unable to write to file '" + file_name + "'", label);
  return written;
}

bool ListNamesLine(const std::string& list, const std::string& batch_line_nr) {
  const std::optional<std::uint64_t> own = JobLineNumberOfField(batch_line_nr);
  // Must stay ahead of the loop: two empty optionals compare equal, so an unreadable item would
  // otherwise match an unreadable number.
  if (!own) return false;
  std::string::size_type start = 0;
  while (start <= list.size()) {
    const std::string::size_type comma = list.find(',', start);
    const std::string item =
        list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // Compares numbers rather than texts, so blanks around an item do not matter, and 1 is not
    // found in "11,12".
    if (JobLineNumberOfField(item) == own) return true;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return false;
}

bool ConfirmSelfRepeat(const std::string& Current_BatchLineNr, const std::string& RepeatOnError,
                       const std::string& RepeatOnSuccess) {
  const bool on_error = ListNamesLine(RepeatOnError, Current_BatchLineNr);
  const bool on_success = ListNamesLine(RepeatOnSuccess, Current_BatchLineNr);
  if (!on_error && !on_success) return true;
  const std::string number(TrimBlanks(Current_BatchLineNr));
  // When both lists name the line, the title and the detail speak of the error list. The default
  // answer is No, so the repeat has to be accepted on purpose.
  Message question{"Job line " + number + " repeats itself. Accept it ?",
                   on_error ? kCheckRepeatOnError : kCheckRepeatOnSuccess, MsgButtons::YesNo,
                   MsgIcon::Question, MsgAnswer::No};
  question.detail = std::string("Its list \"") +
                    (on_error ? kCheckRepeatOnError : kCheckRepeatOnSuccess) +
                    "\" names the line itself: it is run again after each such end, until the "
                    "job line numbers run out.";
  return ShowMessage(question) == MsgAnswer::Yes;
}

}  // namespace zeljob
