#include "engine/run_metrics.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string_view>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/bounded_file.h"
#include "util/hex_digits.h"
#include "util/iso_time.h"
#include "util/utf8.h"

namespace zeljob {
namespace {

// Each of these states gets a sample, even at a count of 0. A record state not spelled exactly as
// here is counted but not written.
constexpr const char* kLineStates[] = {"waiting", "running",         "ok",    "failed", "skipped",
                                       "not run", "failed to start", "ended", "reused"};
constexpr const char* kLastSuccess = "zeljob_last_success_timestamp_seconds";

// The text format is UTF-8 throughout, while a path may hold any bytes.
std::string Utf8Escaped(const std::string& text) {
  std::string out;
  char32_t cp = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = Utf8SequenceAt(text, at, cp);
    if (n > 0) {
      out.append(text, at, n);
      at += n;
    } else {
      out += "\\x";
      AppendHexDigits(out, static_cast<unsigned char>(text[at]), 2);
      ++at;
    }
  }
  return out;
}

// The job's name in its metrics: the job file's name without its extension.
std::string JobName(const std::string& job_file) {
  return std::filesystem::path(job_file).stem().string();
}

// FNV-1a, folded to 32 bits: stable from version to version and machine to machine, since the
// file name made of it must stay the same for a job from run to run.
std::uint32_t PathHash(const std::string& path) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : path) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

std::string LabelValue(const std::string& text) {
  std::string out;
  for (char c : Utf8Escaped(text)) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '"')
      out += "\\\"";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string Number(double value) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.3f", value);
  return buf;
}

void Gauge(std::string& out, const char* name, const char* help) {
  out += std::string("# HELP ") + name + " " + help + "\n";
  out += std::string("# TYPE ") + name + " gauge\n";
}

// The value of the last success in an earlier file's text; empty when it has none.
std::string EarlierSuccess(const std::string& earlier) {
  // The brace closes the metric name, so a longer name with the same beginning does not match.
  const std::string prefix = std::string(kLastSuccess) + "{";
  std::size_t at = 0;
  while (at < earlier.size()) {
    std::size_t end = earlier.find('\n', at);
    if (end == std::string::npos) end = earlier.size();
    const std::string line = earlier.substr(at, end - at);
    if (line.rfind(prefix, 0) == 0) {
      // The last blank is the one before the value; the job name in the label may hold blanks too.
      const std::size_t blank = line.rfind(' ');
      if (blank != std::string::npos) {
        const std::string value = line.substr(blank + 1);
        char* stop = nullptr;
        std::strtod(value.c_str(), &stop);
        // Only text that is a number to its end counts; otherwise the search goes on with the next
        // line.
        if (!value.empty() && stop != nullptr && *stop == '\0') return value;
      }
    }
    at = end + 1;
  }
  return {};
}

}  // namespace

std::string MetricsJobPath(const std::string& job_file) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(job_file, ec);
  return (ec ? std::filesystem::path(job_file) : absolute).lexically_normal().string();
}

std::string RunMetricsPath(const std::string& folder, const std::string& job_file) {
  std::string name = "zeljob_" + Utf8Escaped(JobName(job_file)) + "_";
  AppendHexDigits(name, PathHash(MetricsJobPath(job_file)), 8);
  return (std::filesystem::path(folder) / (name + ".prom")).string();
}

std::string RunMetricsText(const RunRecord& record, const std::string& earlier) {
  // Not "job": the scrape's own label of that name would push it aside as "exported_job".
  const std::string label = "zeljob_job=\"" + LabelValue(JobName(record.job_file)) +
                            "\",job_file=\"" + LabelValue(MetricsJobPath(record.job_file)) + "\"";
  const double start = ParseIsoTime(record.start).value_or(0);
  const double end = ParseIsoTime(record.end).value_or(start);
  std::string out;
  Gauge(out, "zeljob_last_run_start_timestamp_seconds",
        "When the last run of the job started, in seconds since the epoch.");
  out += "zeljob_last_run_start_timestamp_seconds{" + label + "} " + Number(start) + "\n";
  Gauge(out, "zeljob_last_run_end_timestamp_seconds",
        "When the last run of the job ended, in seconds since the epoch.");
  out += "zeljob_last_run_end_timestamp_seconds{" + label + "} " + Number(end) + "\n";
  Gauge(out, "zeljob_last_run_exit_status",
        "The exit status of the last run: 0 without errors, 1 with errors, 2 fatal.");
  out += "zeljob_last_run_exit_status{" + label + "} " +
         std::to_string(record.exit_status.value_or(2)) + "\n";
  std::map<std::string_view, int> by_state;  // by record word
  for (const RecordLine& line : record.lines) ++by_state[RecordWord(line.state)];
  Gauge(out, "zeljob_last_run_lines",
        "The job lines and retry copies of the last run, by their state at its end.");
  for (const char* state : kLineStates) {
    out += "zeljob_last_run_lines{" + label + ",state=\"" + state + "\"} " +
           std::to_string(by_state[state]) + "\n";
  }
  std::string success;
  if (record.exit_status.value_or(2) == 0)
    success = Number(end);
  else
    success = EarlierSuccess(earlier);
  if (!success.empty()) {
    Gauge(out, kLastSuccess,
          "When a run of the job last finished without errors, in seconds since the epoch.");
    out += std::string(kLastSuccess) + "{" + label + "} " + success + "\n";
  }
  return out;
}

bool WriteRunMetrics(const RegistrySnapshot& registry, const RunRecord& record,
                     std::string& reason) {
  const std::string folder =
      registry.ReadValue(HKEY_LOCAL_MACHINE_KEY, kMonitoringKey, kMetricsFolderValue);
  if (folder.empty() || record.job_file.empty()) return true;
  const std::string path = RunMetricsPath(folder, record.job_file);
  // A file that another user planted in a shared folder must not tell of a success that never
  // was.
  std::string earlier;
  if (!ReadOwnRegularFile(path, 1u << 20, earlier)) earlier.clear();
  AtomicFile file;
  AtomicFileOptions options;
  options.durable = false;  // made again by the next run
  options.owner_tag = "zeljob";
  if (!file.Open(path, options)) {
    reason = "the metrics file " + path + ": " + file.error();
    return false;
  }
  file.Write(RunMetricsText(record, earlier));
  if (!file.Commit()) {
    reason = "the metrics file " + path + ": " + file.error();
    return false;
  }
  return true;
}

}  // namespace zeljob
