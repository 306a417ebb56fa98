/*
 * Turns one step's accounting record into short text for people. SlurmReason picks its wording by
 * the state and lets MemoryText or ElapsedText format the figure it adds when the record holds
 * one. IsFinalSlurmState is a separate lookup, and nothing here keeps state between calls.
 */
#include "engine/slurm_step_end.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace zeljob {

// Compares the whole string, so callers pass the bare first word: "CANCELLED by 1000" would not
// match.
bool IsFinalSlurmState(const std::string& state) {
  static constexpr std::array<std::string_view, 11> kFinal = {
      "BOOT_FAIL",     "CANCELLED", "COMPLETED", "DEADLINE", "FAILED",      "NODE_FAIL",
      "OUT_OF_MEMORY", "PREEMPTED", "REVOKED",   "TIMEOUT",  "SPECIAL_EXIT"};
  for (std::string_view s : kFinal)
    if (state == s) return true;
  return false;
}

std::string MemoryText(std::int64_t bytes) {
  static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB", "PB"};
  if (bytes < 1024) return std::to_string(bytes) + " B";
  double value = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  // The bound on `unit` keeps the index inside kUnits, so huge values stay in PB; 1572864 bytes
  // become 1536 KB, then "1.5 MB".
  while (value >= 1024.0 && unit + 1 < std::size(kUnits)) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

std::string ElapsedText(std::int64_t seconds) {
  char text[48];
  const std::int64_t days = seconds / 86400;
  // Each remainder drops what the larger fields hold: 93784 s gives "1-02:03:04".
  const auto h = static_cast<int>(seconds / 3600 % 24);
  const auto m = static_cast<int>(seconds / 60 % 60);
  const auto s = static_cast<int>(seconds % 60);
  if (days > 0)
    std::snprintf(text, sizeof text, "%lld-%02d:%02d:%02d", static_cast<long long>(days), h, m, s);
  else
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, m, s);
  return text;
}

std::string SlurmReason(const SlurmStepEnd& end) {
  const std::string& state = end.state;
  if (state == "OUT_OF_MEMORY")
    return "Slurm: out of memory" +
           (end.max_rss ? " (MaxRSS " + MemoryText(*end.max_rss) + ")" : std::string());
  if (state == "TIMEOUT")
    return "Slurm: time limit reached" +
           (end.elapsed_s ? " (after " + ElapsedText(*end.elapsed_s) + ")" : std::string());
  if (state == "NODE_FAIL")
    return "Slurm: node failure" +
           (end.node_list.empty() ? std::string() : " (" + end.node_list + ")");
  if (state == "PREEMPTED") return "Slurm: preempted";
  if (state == "CANCELLED")
    return "Slurm: cancelled" +
           (end.cancelled_by.empty() ? std::string() : " by uid " + end.cancelled_by);
  return "";
}

}  // namespace zeljob
