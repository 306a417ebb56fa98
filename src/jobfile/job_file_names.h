// The element and attribute names of the job file, shared by its reader and writer. They are the
// file format: every name the code reads or writes comes from here, and none of them changes.
#pragma once

#include <array>

#include "model/job_line_table.h"

namespace zeljob {

inline constexpr const char* kRootName = "DUZUVAZO_Job_specification";
inline constexpr const char* kLinesName = "BatchLines";
inline constexpr const char* kLineName = "BatchLine";

// The root's attributes, the job header, in the writer's order.
inline constexpr const char* kDescriptionAttribute = "Description";
inline constexpr const char* kLogFileAttribute = "LogFile";
inline constexpr const char* kUserFileAttribute = "UserFile";
inline constexpr const char* kLogFileDirAttribute = "TempLogDir";
// Written only when set, so that a job without it saves as before.
inline constexpr const char* kMaxParallelLinesAttribute = "MaxParallelLines";
inline constexpr const char* kNotifyMailToAttribute = "NotifyMailTo";  // also only when set
inline constexpr const char* kIfStillRunningAttribute = "IfStillRunning";
inline constexpr const char* kKeepRunsAttribute = "KeepRuns";
inline constexpr const char* kKeepDaysAttribute = "KeepDays";
inline constexpr const char* kExportDateAttribute = "Exportdate";

// The line attributes, indexed by table column (the writer's order apart from 7 to 9).
inline constexpr std::array<const char*, JobLineTable::TableColumnCount> kColumnAttributes = {
    "batch_line",
    "batch_line_description",
    "batch_line_type",
    "options",
    "wait",
    "stop_on_error",
    "active",
    "own_batch_file",
    "int_log_file",
    "int_err_file",
    "skip_on_error",
    "skip_on_success",
    "repeat_on_error",
    "repeat_on_success",
    "time_limit",
    "pool",
    "retries",
    "retry_delay",
    "retry_backoff",
    "retry_on",
    "slurm_arguments",
};

}  // namespace zeljob
