// The element and attribute names of the job file, shared by its reader and writer.
#pragma once

#include <array>

#include "model/job_line_table.h"

namespace zeljob {

inline constexpr const char* kRootName = "DUZUVAZO_Job_specification";
inline constexpr const char* kLinesName = "BatchLines";
inline constexpr const char* kLineName = "BatchLine";
// Written only when set, so that a job without it saves as before.
inline constexpr const char* kMaxParallelLinesName = "MaxParallelLines";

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
};

}  // namespace zeljob
