// The metrics file of a job for a Prometheus node exporter's textfile collector: when the
// registry names a MetricsFolder, every run rewrites "<folder>/zeljob_<job name>.prom" in one
// step with its start, end, exit status, lines by state and the time of the last success.
#pragma once

#include <string>

#include "engine/run_record.h"
#include "platform/registry.h"

namespace zeljob {

inline constexpr const char* kMonitoringKey = "SOFTWARE\\ZelJob\\Monitoring";
inline constexpr const char* kMetricsFolderValue = "MetricsFolder";

// The file's text for `record` (a finished run of the job named `job`); `earlier` is the file's
// text before, from which the last success is kept when this run did not succeed.
std::string RunMetricsText(const RunRecord& record, const std::string& job,
                           const std::string& earlier);

// Writes the metrics of `record` when the registry names a folder; false with the reason when
// that fails. Nothing to do (true) without a folder or a job file.
bool WriteRunMetrics(const RegistrySnapshot& registry, const RunRecord& record,
                     std::string& reason);

}  // namespace zeljob
