/*
 * Checks the fields of one job line against the line numbers in the table and the files on disk,
 * with a message for what it refuses. A list such as "3,5" goes through CheckStringWithLines,
 * which hands its non-blank items in turn to Batchline_Okay; that looks the number up with
 * LineExists and applies the order rule for the list's name. A line may repeat itself under those
 * rules, so ConfirmSelfRepeat asks the user about that case. True means go on.
 */
#include "editor/job_line_checks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>

#include "model/job_line_number.h"
#include "model/job_line_types.h"
#include "model/number_text.h"
#include "platform/message_box.h"

namespace zeljob {
namespace {

void Warn(const std::string& prompt, const std::string& title) {
  ShowMessage(prompt, title, MsgButtons::Ok, MsgIcon::Exclamation);
}

bool LineExists(std::int64_t number, const JobLineSource& lines) {
  // Counts down to row 0; with no rows it starts at -1 and the body does not run. The 64-bit
  // parameter keeps a large number from being cut down to a small one that exists.
  for (std::int16_t r = static_cast<std::int16_t>(lines.Get_BatchLine_Count() - 1); r >= 0; --r) {
    if (lines.Get_BatchLine_Number(r) == number) return true;
  }
  return false;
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
  if (type_of_check == kCheckRepeatOnError || type_of_check == kCheckRepeatOnSuccess) {
    message = "Only this job line or job lines with a lower number can be repeated !";
    return n <= c;
  }
  return true;
}

}  // namespace

std::optional<std::uint64_t> JobLineNumberOfField(const std::string& text) {
  return ParseDigits(text);
}

bool Check_BatchLineNr(BatchLineField& field, const JobLineSource& lines) {
  if (TrimBlanks(field.text).empty()) {
    Warn("Please fill Job Line", "Job Line");
    return false;
  }
  const std::optional<std::uint64_t> n = JobLineNumberOfField(field.text);
  // Text that is no number and a number out of range are treated alike: the field gets its old
  // text back. The empty field above is left as it is.
  if (!n || *n < 1 || *n > static_cast<std::uint64_t>(kHighestJobLineNumber)) {
    Warn("Only numeric Job Line numbers between 1 and 32767 allowed ", "Job Line");
    field.text = field.OldBatchLineText;
    return false;
  }
  const auto number = static_cast<std::int64_t>(*n);
  if (number != field.OldBatchLineNr && LineExists(number, lines)) {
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

bool CheckStringWithLines(const std::string& Current_BatchLineNr,
                          const std::string& StringWithLines, const std::string& TypeOfCheck,
                          const JobLineSource& lines) {
  // Empty items are passed over, so leading, doubled and trailing commas are accepted.
  for (std::string_view item : SplitJobLineList(StringWithLines)) {
    if (TrimBlanks(item).empty()) continue;
    // Batchline_Okay trims the string it is given, so it gets a copy and the list stays as typed.
    std::string number(item);
    if (!Batchline_Okay(Current_BatchLineNr, number, TypeOfCheck, lines)) return false;
  }
  return true;
}

bool Batchline_Okay(const std::string& Current_BatchLineNr, std::string& sBatchline_Nr,
                    const std::string& TypeOfCheck, const JobLineSource& lines) {
  sBatchline_Nr = std::string(TrimBlanks(sBatchline_Nr));
  // No rule applies while the job line has no number.
  const std::optional<std::uint64_t> current = JobLineNumberOfField(Current_BatchLineNr);
  if (!current) return true;
  if (sBatchline_Nr.find(' ') != std::string::npos) {
    Warn("Job Line Numbers must be separated with commas !", TypeOfCheck);
    return false;
  }
  // Capped before the conversion, because a value above the signed 64-bit range would turn
  // negative and upset the comparisons below.
  const auto c = static_cast<std::int64_t>(
      std::min<std::uint64_t>(*current, std::numeric_limits<std::int64_t>::max()));
  const std::optional<std::int32_t> n = ParseWholeNumber32(sBatchline_Nr);
  if (TypeOfCheck == kCheckWait && n && *n == c) {
    Warn("Job Line cannot wait for itself !", TypeOfCheck);
    return false;
  }
  // An item that is no whole 32-bit number names no job line.
  if (!n || !LineExists(*n, lines)) {
    Warn("Job Line " + (n ? std::to_string(*n) : sBatchline_Nr) + " does not exist !", TypeOfCheck);
    return false;
  }
  std::string message;
  if (!KeepsOrder(TypeOfCheck, *n, c, message)) {
    Warn(message, TypeOfCheck);
    return false;
  }
  return true;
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
  std::error_code ec;
  // status follows symbolic links, so a link counts as what it points to and a broken one as
  // missing. A directory is no file here, but a device or a pipe is.
  const std::filesystem::file_status st = std::filesystem::status(file_name, ec);
  return !ec && std::filesystem::exists(st) && !std::filesystem::is_directory(st);
}

bool Check_WritableFile(const std::string& file_name, const std::string& label) {
  const std::string name(TrimBlanks(file_name));
  if (File_exists(name)) return true;
  // An empty name is accepted. File_exists is false for it, so without this line the open below
  // would fail and the user would be warned about an empty field.
  if (name.empty()) return true;
  bool written = false;
  // O_EXCL makes the open fail when the name exists, so the file unlinked below is one that this
  // call created.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666);
  if (fd >= 0) {
    ::close(fd);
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
  // Without this, an item that is no number would count as a match, since two empty optionals
  // compare equal.
  if (!own) return false;
  std::string::size_type start = 0;
  // The bound includes the size itself, so the text behind a last comma is still an item: "3,"
  // gives "3" and then an empty one.
  while (start <= list.size()) {
    const std::string::size_type comma = list.find(',', start);
    const std::string item =
        list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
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
  // One question covers both lists. When both name the line, the title and the detail speak of the
  // error list.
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
