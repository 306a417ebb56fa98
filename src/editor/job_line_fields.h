// The fields of "Job Line Details" as one table: which column each edits, its control's name,
// caption, tooltip, row and typing filter, and the checks that run when it is left and on OK.
// The dialog is built, filled, read and checked from this table; a new field is one row here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "editor/job_line_source.h"
#include "model/job_line_table.h"
#include "model/typed_job.h"

namespace zeljob {

struct FilePickerSpec;

enum class FieldKind {
  Text,      // a one-line text field
  TypeList,  // the type drop-down list: nothing is chosen by typing
  Options,   // the multi-line options field, behind which the real options stand
  Flag,      // a check box; its caption is its own
  File,      // a text field with a "..." picker at its right end, enabled for user types only
};

// How much of the fields' width a control takes.
enum class FieldSpan { Full, Short, LeftHalf, RightHalf };

// The dialog's values by column, as OK reads them.
using JobLineValues = std::array<std::string, JobLineTable::TableColumnCount>;

// What a field's checks know besides the field's own text.
struct FieldCheckContext {
  const JobSpec& job;            // the job's lines as the checks read them
  std::string number_text;       // the job line number field as it stands
  std::int32_t old_number = -1;  // the number when the dialog was shown; -1 for a new line
  std::string old_text;          // the number field's text when the dialog was shown
  std::string entry_text;        // the field's text when it last got the focus
  std::string type_text;         // the type list's text; empty when none is chosen
  JobLineValues loaded = {};     // the values when the dialog was shown; empty for a new line
};

// What leaving a field decides.
struct LeaveOutcome {
  std::optional<std::string> text;  // the field's new text, when it changes
  bool refocus = false;             // the focus goes back to the field
};

// What OK's check of a field decides, and the part of its text to select when it refuses.
struct OkOutcome {
  bool ok = true;
  std::size_t select_offset = 0;                  // bytes into the field's text
  std::size_t select_length = std::string::npos;  // npos: to the end
};

// The first field OK refused: the dialog puts the focus there and selects the refused part.
struct RefusedField {
  int column = -1;
  std::size_t select_offset = 0;
  std::size_t select_length = std::string::npos;
};

struct JobLineField;
using LeaveCheck = LeaveOutcome (*)(const JobLineField& field, const std::string& text,
                                    const FieldCheckContext& context);
using OkCheck = OkOutcome (*)(const JobLineField& field, const std::string& text,
                              const FieldCheckContext& context);

struct JobLineField {
  int column;
  FieldKind kind;
  const char* object_name;
  const char* label_name;  // nullptr for a check box
  const char* caption;     // the label's, or the check box's own
  const char* tooltip;
  int row;  // from the top, 0 first; two half-width controls share one
  FieldSpan span;
  bool (*accepts)(char32_t typed);  // the typing filter; nullptr takes every character
  const char* check_name;           // the title of the field's messages, where a check needs one
  LeaveCheck on_leave;              // nullptr: leaving checks nothing
  OkCheck on_ok;                    // nullptr: OK does not check it (the number is checked first)
  const FilePickerSpec* picker;     // File only
  bool new_line_flag;               // Flag only: how a new line starts
};

// Every field, top to bottom; also the order in which a row goes into the dialog (the type
// before the options it empties).
std::span<const JobLineField> JobLineFields();
// The field editing `column`, or nullptr.
const JobLineField* FieldOfColumn(int column);

// The leave checks and OK checks the table uses.
LeaveOutcome LeaveJobLineNumber(const JobLineField&, const std::string& text,
                                const FieldCheckContext& context);
LeaveOutcome LeaveTypeList(const JobLineField&, const std::string& text,
                           const FieldCheckContext& context);
LeaveOutcome LeaveOwnProgram(const JobLineField&, const std::string& text,
                             const FieldCheckContext& context);
LeaveOutcome LeaveWritableFile(const JobLineField& field, const std::string& text,
                               const FieldCheckContext& context);
// A job line list is checked on OK only: every item it refuses is named in one box, and the
// first is selected; a rule broken as loaded is warned of and taken.
OkOutcome OkJobLineList(const JobLineField& field, const std::string& text,
                        const FieldCheckContext& context);
OkOutcome OkOwnProgram(const JobLineField&, const std::string& text,
                       const FieldCheckContext& context);
// A job line's time limit: empty, or whole seconds from 1 to 604800.
bool AcceptedInTimeLimit(char32_t typed);
LeaveOutcome LeaveTimeLimit(const JobLineField& field, const std::string& text,
                            const FieldCheckContext& context);
// A line's attempts: retries 0 to 100, the delay 0 to 86400 s, which failures (attempt_rule.h).
// Leaving such a field with a value it refuses says so and puts the entry text back.
LeaveOutcome LeaveAttemptField(const JobLineField& field, const std::string& text,
                               const FieldCheckContext& context);
OkOutcome OkRetries(const JobLineField& field, const std::string& text,
                    const FieldCheckContext& context);
OkOutcome OkRetryDelay(const JobLineField& field, const std::string& text,
                       const FieldCheckContext& context);
OkOutcome OkRetryOn(const JobLineField& field, const std::string& text,
                    const FieldCheckContext& context);
OkOutcome OkTimeLimit(const JobLineField& field, const std::string& text,
                      const FieldCheckContext& context);
// A line's pool: letters, digits, "_", "-" and "." are typed. OK refuses a pool the registry
// gives no slots, with the finding `--check` makes of it.
bool AcceptedInPoolName(char32_t typed);
OkOutcome OkPool(const JobLineField& field, const std::string& text,
                 const FieldCheckContext& context);

// OK's checks: the job line number first (on a bad number its text goes back to the old one and
// nothing more runs), then every field's own check in table order, each showing its message
// even when an earlier one failed. True when all passed; else `refused`, when given, names the
// first field that failed.
bool CheckJobLineOnOk(JobLineValues& values, const FieldCheckContext& context,
                      RefusedField* refused = nullptr);

}  // namespace zeljob
