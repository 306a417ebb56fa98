#include "editor/job_line_fields.h"

#include <cctype>

#include "editor/job_line_checks.h"
#include "editor/job_line_dialog_memory.h"
#include "editor/job_line_form_rules.h"
#include "engine/run_pools.h"
#include "model/attempt_rule.h"
#include "model/run_limits.h"
#include "model/slurm_arguments.h"
#include "util/number_text.h"

namespace zeljob {
namespace {

using K = FieldKind;
using S = FieldSpan;

// clang-format off
constexpr JobLineField kFields[] = {
    {kColNumber, K::Text, "JobLineNumber", "JobLineNumberLb", "&Job Line",
     "Specify a number, e.g. : 20. ", 0, S::Short, AcceptedInJobLineNumber, nullptr,
     LeaveJobLineNumber, nullptr, nullptr, false},
    {kColDescription, K::Text, "Description", "DescriptionLb", "&Description",
     "Description of the job line ", 1, S::Full, nullptr, nullptr, nullptr, nullptr, nullptr,
     false},
    {kColType, K::TypeList, "TypeCombo", "TypeLb", "Job Line &Type",
     "Specify the right job line type", 2, S::LeftHalf, nullptr, nullptr, LeaveTypeList, nullptr,
     nullptr, false},
    {kColOptions, K::Options, "Options", "OptionsLb", "O&ptions",
     "Specify the right options for this job line", 3, S::Full, nullptr, nullptr, nullptr,
     nullptr, nullptr, false},
    {kColWait, K::Text, "WaitFor", "WaitLb", "&Wait for Job Line(s)",
     "Specify the job lines (comma separated)  that must run before this one; e.g.  10,20,30  ",
     4, S::Full, nullptr, kCheckWait, nullptr, OkJobLineList, nullptr,
     false},
    {kColStopOnError, K::Flag, "StopOnError", nullptr, "Stop on &error",
     "If on, then the job will stop when this job line fails. If off, then the job will "
     "continue when this job line fails",
     5, S::LeftHalf, nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {kColActive, K::Flag, "ChActive", nullptr, "&Active",
     "If off then this job line will not run when the job is executed; if on, then this job "
     "line will run when the job is executed",
     5, S::RightHalf, nullptr, nullptr, nullptr, nullptr, nullptr, true},
    {kColSkipOnError, K::Text, "SkipOnError", "LbSkipOnError", "Skip Job Line(s) on error",
     "Specify the job lines (comma separated)  that must be skipped when this step fails; e.g.  "
     "60,70  ",
     6, S::Full, nullptr, kCheckSkipOnError, nullptr, OkJobLineList,
     nullptr, false},
    {kColSkipOnSuccess, K::Text, "SkipOnSuccess", "LbSkipOnSuccess",
     "Skip Job Line(s) on success",
     "Specify the job lines (comma separated)  that must be skipped when this step succeeds; "
     "e.g.  60,70  ",
     7, S::Full, nullptr, kCheckSkipOnSuccess, nullptr, OkJobLineList,
     nullptr, false},
    {kColRepeatOnError, K::Text, "RepeatOnError", "LbRepeatOnError", "Repeat Job Line(s) on error",
     "Specify the job lines (comma separated)  that must be repeated when this step fails; e.g.  "
     "10,20",
     8, S::Full, nullptr, kCheckRepeatOnError, nullptr, OkJobLineList,
     nullptr, false},
    {kColRepeatOnSuccess, K::Text, "RepeatOnSuccess", "LbRepeatOnSuccess",
     "Repeat Job Line(s) on success",
     "Specify the job lines (comma separated)  that must be repeated when this step succeeds; "
     "e.g.  10,20",
     9, S::Full, nullptr, kCheckRepeatOnSuccess, nullptr, OkJobLineList,
     nullptr, false},
    {kColOwnProgram, K::File, "OwnProgram", "OwnProgramLb", "&User Defined Batch File",
     "Specify a .bat file or a .exe file", 10, S::Full, nullptr, "User Defined Batch File",
     LeaveOwnProgram, OkOwnProgram, &kOwnProgramPicker, false},
    {kColIntLogFile, K::File, "IntLogFile", "IntLogFileLb", "&Log File",
     "If applicable, then specify the name of the log file", 11, S::Full, nullptr, "Log file",
     LeaveWritableFile, nullptr, &kIntLogFilePicker, false},
    {kColIntErrFile, K::File, "IntErrFile", "IntErrFileLb", "&Status File",
     "If applicable, then specify the name of the status file", 12, S::Full, nullptr,
     "Status file", LeaveWritableFile, nullptr, &kIntErrFilePicker, false},
    {kColTimeLimit, K::Text, "TimeLimit", "TimeLimitLb", "Ti&me Limit (s)",
     "Specify the most seconds this job line may run (1 to 604800); empty for no limit", 13,
     S::Short, AcceptedInTimeLimit, "Time Limit (s)", LeaveTimeLimit, OkTimeLimit, nullptr,
     false},
    {kColRetries, K::Text, "Retries", "RetriesLb", "Retr&ies",
     "Specify how many more times this job line is tried when it fails (0 to 100); empty for "
     "none", 14, S::Short, AcceptedInTimeLimit, "Retries", LeaveAttemptField, OkRetries, nullptr,
     false},
    {kColRetryDelay, K::Text, "RetryDelay", "RetryDelayLb", "Retry Dela&y (s)",
     "Specify the seconds before the second attempt (0 to 86400); further delays grow by the "
     "job file's retry_backoff", 15, S::Short, AcceptedInTimeLimit, "Retry Delay (s)",
     LeaveAttemptField, OkRetryDelay, nullptr, false},
    {kColRetryOn, K::Text, "RetryOn", "RetryOnLb", "Retry O&n",
     "Specify which failures are tried again: failure (the default), time limit, exit and "
     "exit statuses, e.g.  exit 3 75, or slurm and Slurm end states, e.g.  slurm OUT_OF_MEMORY", 16, S::Full, nullptr, "Retry On", LeaveAttemptField,
     OkRetryOn, nullptr, false},
    {kColPool, K::Text, "Pool", "PoolLb", "Pool",
     "Specify the pool whose slot this job line takes while it runs (the registry key Pools "
     "names each pool's slots), e.g.  ERP; empty for none", 17, S::LeftHalf, AcceptedInPoolName,
     "Pool", nullptr, OkPool, nullptr, false},
    {kColSlurmArguments, K::Text, "SlurmArguments", "SlurmArgumentsLb", "Slurm Ar&guments",
     "Specify more srun options for this job line on a Slurm cluster, split like options, "
     "e.g.  --cpus-per-task=4 --mem=16G", 18, S::Full, nullptr, "Slurm Arguments", nullptr,
     OkSlurmArguments, nullptr, false},
};
// clang-format on

}  // namespace

std::span<const JobLineField> JobLineFields() {
  return kFields;
}

const JobLineField* FieldOfColumn(int column) {
  for (const JobLineField& f : kFields) {
    if (f.column == column) return &f;
  }
  return nullptr;
}

LeaveOutcome LeaveJobLineNumber(const JobLineField&, const std::string& text,
                                const FieldCheckContext& context) {
  const std::string trimmed(TrimBlanks(text));
  if (trimmed.empty()) return {};  // OK reports an empty number
  LineNumberField number{trimmed, context.old_number, context.old_text};
  if (CheckLineNumber(number, context.job))
    return {std::to_string(*JobLineNumberOfField(trimmed)), false};  // 007 -> 7
  return {number.text, true};
}

LeaveOutcome LeaveTypeList(const JobLineField&, const std::string& text, const FieldCheckContext&) {
  return {std::nullopt, !CheckLineType(text)};
}

LeaveOutcome LeaveOwnProgram(const JobLineField& field, const std::string& text,
                             const FieldCheckContext&) {
  // A warning only: text and focus stay, OK checks the file again.
  if (!TrimBlanks(text).empty() && !FileExists(text))
    ShowMessage("File " + text + " does not exist", field.check_name, MsgButtons::Ok,
                MsgIcon::Exclamation);
  return {};
}

LeaveOutcome LeaveWritableFile(const JobLineField& field, const std::string& text,
                               const FieldCheckContext&) {
  if (TrimBlanks(text).empty() || CheckWritableFile(text, field.check_name)) return {};
  return {std::string(), true};
}

OkOutcome OkJobLineList(const JobLineField& field, const std::string& text,
                        const FieldCheckContext& context) {
  const LoadedList loaded{context.loaded[field.column], context.old_number};
  const std::optional<BadListItem> refused =
      CheckListOnOk(context.number_text, text, field.check_name, context.job, loaded);
  if (!refused) return {};
  return {false, refused->offset, refused->length};
}

bool AcceptedInTimeLimit(char32_t typed) {
  return (typed >= U'0' && typed <= U'9') || typed == U' ';
}

LeaveOutcome LeaveTimeLimit(const JobLineField& field, const std::string& text,
                            const FieldCheckContext& context) {
  if (OkTimeLimit(field, text, context).ok) return {};
  return {context.entry_text, true};
}

OkOutcome OkTimeLimit(const JobLineField& field, const std::string& text,
                      const FieldCheckContext&) {
  if (ReadTimeLimit(text)) return {};
  ShowMessage("The time limit must be empty or a whole number of seconds from 1 to 604800",
              field.check_name, MsgButtons::Ok, MsgIcon::Exclamation);
  return {false};
}

LeaveOutcome LeaveAttemptField(const JobLineField& field, const std::string& text,
                               const FieldCheckContext& context) {
  if (field.on_ok(field, text, context).ok) return {};
  return {context.entry_text, true};
}

OkOutcome OkRetries(const JobLineField& field, const std::string& text, const FieldCheckContext&) {
  if (ReadRetries(text)) return {};
  ShowMessage("The retries must be empty or a whole number from 0 to 100", field.check_name,
              MsgButtons::Ok, MsgIcon::Exclamation);
  return {false};
}

OkOutcome OkRetryDelay(const JobLineField& field, const std::string& text,
                       const FieldCheckContext&) {
  if (ReadRetryDelay(text)) return {};
  ShowMessage("The retry delay must be empty or a whole number of seconds from 0 to 86400",
              field.check_name, MsgButtons::Ok, MsgIcon::Exclamation);
  return {false};
}

OkOutcome OkRetryOn(const JobLineField& field, const std::string& text, const FieldCheckContext&) {
  if (ReadRetryOn(text)) return {};
  ShowMessage(
      "Retry On must be empty, failure, time limit, exit followed by exit statuses from 0 to "
      "255 (exit 3 75), or slurm followed by Slurm end states (slurm OUT_OF_MEMORY TIMEOUT)",
      field.check_name, MsgButtons::Ok, MsgIcon::Exclamation);
  return {false};
}

bool AcceptedInPoolName(char32_t typed) {
  return (typed >= U'0' && typed <= U'9') || (typed >= U'A' && typed <= U'Z') ||
         (typed >= U'a' && typed <= U'z') || typed == U'_' || typed == U'-' || typed == U'.';
}

OkOutcome OkPool(const JobLineField& field, const std::string& text, const FieldCheckContext&) {
  // The registry as a run started now would read it.
  std::string finding = PoolFinding(RegistrySnapshot::Take(), text);
  if (finding.empty()) return {};
  finding[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(finding[0])));
  ShowMessage(finding, field.check_name, MsgButtons::Ok, MsgIcon::Exclamation);
  return {false};
}

OkOutcome OkSlurmArguments(const JobLineField& field, const std::string& text,
                           const FieldCheckContext&) {
  std::string fault;
  if (ReadSlurmArguments(text, fault)) return {};
  ShowMessage("The Slurm arguments cannot be split into srun options: " + fault, field.check_name,
              MsgButtons::Ok, MsgIcon::Exclamation);
  return {false};
}

OkOutcome OkOwnProgram(const JobLineField&, const std::string& text,
                       const FieldCheckContext& context) {
  return {CheckOwnProgram(context.type_text, text)};
}

bool CheckJobLineOnOk(JobLineValues& values, const FieldCheckContext& context,
                      RefusedField* refused) {
  LineNumberField number{values[kColNumber], context.old_number, context.old_text};
  const bool number_ok = CheckLineNumber(number, context.job);
  values[kColNumber] = number.text;
  if (!number_ok) {
    if (refused != nullptr) *refused = RefusedField{kColNumber};
    return false;
  }
  FieldCheckContext checked = context;
  checked.number_text = values[kColNumber];
  bool all_ok = true;
  for (const JobLineField& f : kFields) {
    if (f.on_ok == nullptr) continue;
    const OkOutcome outcome = f.on_ok(f, values[f.column], checked);
    if (!outcome.ok && all_ok && refused != nullptr)
      *refused = RefusedField{f.column, outcome.select_offset, outcome.select_length};
    all_ok = outcome.ok && all_ok;
  }
  // Asked last, once every field passed: the question is about a line that is otherwise fine.
  return all_ok && ConfirmSelfRepeat(values[kColNumber], values[kColRepeatOnError],
                                     values[kColRepeatOnSuccess]);
}

}  // namespace zeljob
