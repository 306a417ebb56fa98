// The metrics file of a job for a Prometheus node exporter's textfile collector: when the
// registry names a MetricsFolder, every run rewrites the job file's own file there in one step
// with its start, end, exit status, lines by state and the time of the last success.
#pragma once

#include <string>

#include "engine/run_record.h"
#include "platform/registry.h"

namespace zeljob {

inline constexpr const char* kMonitoringKey = "SOFTWARE\\ZelJob\\Monitoring";
inline constexpr const char* kMetricsFolderValue = "MetricsFolder";

// `job_file` absolute and without "." and ".." (links are not followed): the one path that names
// the job in its metrics.
std::string MetricsJobPath(const std::string& job_file);

// "<folder>/zeljob_<name>_<hash>.prom": the job file's name without its extension and eight hex
// digits of a hash of its MetricsJobPath, so that job files of the same name in different
// folders get files of their own. A byte of the name that is not UTF-8 is written as \xNN.
std::string RunMetricsPath(const std::string& folder, const std::string& job_file);

// The file's text for `record` (a finished run of the job file record.job_file), each series
// labelled zeljob_job (the name) and job_file (the MetricsJobPath); `earlier` is the file's text
// before, from which the last success is kept when this run did not succeed.
std::string RunMetricsText(const RunRecord& record, const std::string& earlier);

// Writes the metrics of `record` when the registry names a folder; false with the reason when
// that fails. Nothing to do (true) without a folder or a job file. The last success is taken
// over only from a file of the user the program runs as (see ReadOwnRegularFile).
bool WriteRunMetrics(const RegistrySnapshot& registry, const RunRecord& record,
                     std::string& reason);

}  // namespace zeljob
