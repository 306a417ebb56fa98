// The nine fixed job line types, held everywhere by their display name: one table of data with
// each type's tool, file suffixes and options-editor argument, and the three name mappings.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zeljob {

inline constexpr std::string_view kUserBatchfile = "User Batchfile";
inline constexpr std::string_view kRunQuillonScript = "Run Quillon script";

struct JobLineType {
  std::string_view name;            // display name, also the name in the job file
  std::string_view tool;            // tool file name in the tools folder; empty for User Batchfile
  std::string_view log_suffix;      // empty for User Batchfile
  std::string_view status_suffix;   // empty for User Batchfile
  std::string_view summary_suffix;  // only Run Quillon script has one
  std::string_view config_extra;    // appended to the options editor's command line only
  bool has_options_editor;
};

// All nine, in list order (the list index is the position).
std::span<const JobLineType> JobLineTypes();
// The type with exactly this name (case-sensitive, untrimmed), or nullptr.
const JobLineType* FindJobLineType(std::string_view name);

std::string Programtype_to_XMLProgramtype(const std::string& ProgType);
std::string XMLProgramtype_to_Programtype(const std::string& ProgType);
std::int16_t GetListIndex(const std::string& type_text);

}  // namespace zeljob
