/*
 * Turns the bar-separated text of sacct into rows, then picks from them how one job or step ended.
 * ParseSacctOutput cuts the text into lines and fields and hands elapsed time and memory to their
 * own parsers, whose nullopt leaves just that value unset in a row. StepEndOf searches the
 * finished rows and tells an absent row from one whose state is not final yet.
 */
#include "engine/sacct_output.h"

#include <algorithm>
#include <cmath>

namespace zeljob {
namespace {

// The parts are views into `text`, whose characters must outlive them. Empty parts are kept, so a
// closing separator yields an empty last part.
std::vector<std::string_view> Split(std::string_view text, char at) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t bar = text.find(at);
    parts.push_back(text.substr(0, bar));
    if (bar == std::string_view::npos) return parts;
    text.remove_prefix(bar + 1);
  }
}

// Twelve digits at most keep the sum, and a day count times 86400, within 64 bits.
std::optional<std::int64_t> Digits(std::string_view text) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

// "1-02:03:04" gives 86400 + 7384 = 93784 seconds; with two parts, "02:03.5" is minutes and
// seconds, 123, the fraction being cut off.
std::optional<std::int64_t> ParseSacctElapsed(std::string_view text) {
  if (const std::size_t dot = text.find('.'); dot != std::string_view::npos)
    text = text.substr(0, dot);
  std::int64_t days = 0;
  if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    const auto d = Digits(text.substr(0, dash));
    if (!d) return std::nullopt;
    days = *d;
    text.remove_prefix(dash + 1);
  }
  const std::vector<std::string_view> parts = Split(text, ':');
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  std::int64_t seconds = 0;
  for (std::string_view part : parts) {
    const auto v = Digits(part);
    if (!v || part.size() > 2) return std::nullopt;
    seconds = seconds * 60 + *v;
  }
  return days * 86400 + seconds;
}

std::optional<std::int64_t> ParseSacctMemory(std::string_view text) {
  if (text.empty()) return std::nullopt;
  double factor = 1.0;
  static constexpr std::string_view kUnits = "KMGTP";
  if (const std::size_t unit = kUnits.find(text.back()); unit != std::string_view::npos) {
    // K is at index 0, hence the one added: "2.5M" becomes 2.5 * 1024^2 = 2621440.
    factor = std::pow(1024.0, static_cast<double>(unit + 1));
    text.remove_suffix(1);
  }
  if (text.empty() || text.size() > 20) return std::nullopt;
  bool dot = false;
  for (char c : text) {
    if (c == '.' && !dot) {
      dot = true;
    } else if (c < '0' || c > '9') {
      return std::nullopt;
    }
  }
  // With digits and at most one inner dot left, std::stod below finds a number to convert.
  if (text.front() == '.' || text.back() == '.') return std::nullopt;
  return static_cast<std::int64_t>(std::llround(std::stod(std::string(text)) * factor));
}

std::vector<SacctRow> ParseSacctOutput(std::string_view text) {
  std::vector<SacctRow> rows;
  for (std::string_view line : Split(text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string_view> f = Split(line, '|');
    // --parsable (not --parsable2) ends each row in a bar.
    if (f.size() == 8 && f[7].empty()) f.pop_back();
    if (f.size() != 7 || f[0].empty()) continue;
    SacctRow row;
    // "123.batch" gives job 123 and step "batch"; without a dot the step stays empty, which marks
    // the job's own row for StepEndOf.
    const std::size_t dot = f[0].find('.');
    row.job_id = std::string(f[0].substr(0, dot));
    if (dot != std::string_view::npos) row.step = std::string(f[0].substr(dot + 1));
    const std::string_view state = f[1];
    const std::size_t blank = state.find(' ');
    row.state = std::string(state.substr(0, blank));
    // "CANCELLED by 1000" leaves CANCELLED as the state; the 4 skips the blank and "by ".
    if (blank != std::string_view::npos && state.substr(blank + 1).starts_with("by "))
      row.cancelled_by = std::string(state.substr(blank + 4));
    row.exit_code = std::string(f[2]);
    row.derived_exit_code = std::string(f[3]);
    row.elapsed_s = ParseSacctElapsed(f[4]);
    row.max_rss = ParseSacctMemory(f[5]);
    if (f[6] != "None assigned") row.node_list = std::string(f[6]);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<SlurmStepEnd> StepEndOf(const std::vector<SacctRow>& rows, const std::string& job_id,
                                      const std::string& step_id, bool whole_job, bool& final) {
  final = false;
  const SacctRow* main = nullptr;
  const SacctRow* step = nullptr;
  for (const SacctRow& row : rows) {
    if (row.job_id != job_id) continue;
    if (row.step.empty() && main == nullptr && whole_job) main = &row;
    if (!step_id.empty() && row.step == step_id && step == nullptr) step = &row;
  }
  // For a single step its own row decides the end, and the job's row is not consulted.
  if (!whole_job) main = step;
  if (main == nullptr) return std::nullopt;
  SlurmStepEnd end;
  end.job_id = job_id;
  end.step_id = step_id;
  end.node_list = main->node_list;
  final = IsFinalSlurmState(main->state);
  // Not final yet: the caller gets just the ids and the node list, with `final` false.
  if (!final) return end;
  end.state = main->state;
  end.cancelled_by = main->cancelled_by;
  end.exit_code = main->exit_code;
  end.elapsed_s = main->elapsed_s;
  end.max_rss = step != nullptr ? step->max_rss : std::nullopt;
  if (whole_job && !end.max_rss) {
    // Without the step's own row: the most any of the job's steps but its extern one used.
    for (const SacctRow& row : rows) {
      if (row.job_id != job_id || row.step.empty() || row.step == "extern" || !row.max_rss)
        continue;
      end.max_rss = std::max(end.max_rss.value_or(0), *row.max_rss);
    }
  }
  return end;
}

}  // namespace zeljob
