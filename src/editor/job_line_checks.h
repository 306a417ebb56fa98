// The checks of one job line in the job line dialog, without widgets, against the job's other
// lines as its JobSpec holds them: each shows its own message through the message seam when it
// fails and returns false.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/typed_job.h"

namespace zeljob {

// Check names of the five job line lists: the title of their messages and their ordering rule.
inline constexpr const char* kCheckWait = "Wait for JobLine(s)";
inline constexpr const char* kCheckSkipOnError = "Skip JobLine(s) on error";
inline constexpr const char* kCheckSkipOnSuccess = "Skip JobLine(s) on success";
inline constexpr const char* kCheckRepeatOnError = "Repeat JobLine(s) on error";
inline constexpr const char* kCheckRepeatOnSuccess = "Repeat JobLine(s) on success";

// The job line number field as the dialog holds it while it is open.
struct LineNumberField {
  std::string text;              // the job line number field's text
  std::int32_t old_number = -1;  // the number when the dialog was shown; -1 for a new line
  std::string old_text;          // the text when the dialog was shown; empty for a new line
};

// The number of a job line number text: decimal digits, blanks around them allowed.
std::optional<std::uint64_t> JobLineNumberOfField(const std::string& text);

// The field must hold a number from 1 to 32767 (what a run runs) that no other line has; on a
// bad number the field's text goes back to old_text.
bool CheckLineNumber(LineNumberField& field, const JobSpec& job);
bool CheckLineType(const std::string& type_text);
// A comma-separated list of existing job line numbers that keep the ordering rule of
// `check_name` against the current line's number; at most one message: the first bad item's,
// with every bad item named in its detail.
bool CheckStringWithLines(const std::string& current_number, const std::string& list_text,
                          const std::string& check_name, const JobSpec& job);
// One item of a job line list that its check does not take, with where it stands in the list.
struct BadListItem {
  std::size_t offset = 0;  // of the trimmed item in the list's text (bytes)
  std::size_t length = 0;
  std::string message;  // the check's message for it
  std::string reason;   // one line that names the item and says what is wrong with it
  // Only the ordering rule is broken, and the list held the item so when the line was loaded
  // against the number it had then: legal in the file and in a run, so a warning only.
  bool tolerated = false;
};

// A job line list as the line had it when the dialog was shown: empty for a new line.
struct LoadedList {
  std::string text;
  std::int32_t number = -1;
};

// Every item of the list that its check does not take, in list order.
std::vector<BadListItem> BadListItems(const std::string& current_number,
                                      const std::string& list_text, const std::string& check_name,
                                      const JobSpec& job, const LoadedList& loaded = {});

// The list check as OK runs it: one box for the items it refuses (the first one's message, every
// one named in the detail), else one warning for the items it only tolerates. The first refused
// item, or nothing when the list is taken.
std::optional<BadListItem> CheckListOnOk(const std::string& current_number,
                                         const std::string& list_text,
                                         const std::string& check_name, const JobSpec& job,
                                         const LoadedList& loaded);

// One item of such a list; `list_item` is trimmed in place.
bool ListItemOkay(const std::string& current_number, std::string& list_item,
                  const std::string& check_name, const JobSpec& job);
// A line whose repeat list (on error or on success) names the line itself is run again and
// again until the job line numbers run out: accepted only when the user says so to a question
// that says what it means. True when no list names the line, or the user accepts it.
bool ConfirmSelfRepeat(const std::string& current_number, const std::string& RepeatOnError,
                       const std::string& RepeatOnSuccess);
// True when the comma-separated list holds that job line number.
bool ListNamesLine(const std::string& list, const std::string& number);
// A "User Batchfile" line needs an existing program file.
bool CheckOwnProgram(const std::string& type_text, const std::string& program_file);
// True when a file (not a folder) of that name exists; relative to the current folder.
bool FileExists(const std::string& file_name);
// True when the file exists or could be created; the probe creates the file exclusively and
// removes only the file it created.
bool CheckWritableFile(const std::string& file_name, const std::string& label);

}  // namespace zeljob
