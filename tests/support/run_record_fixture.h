// Run records as a run writes them ("<run id>_Run.json"), for the tests of what reads them:
// the fields the readers use and some they pass over.
#pragma once

#include <string>
#include <vector>

namespace zeljob::test {

struct FixtureLine {
  int number;
  int original;
  const char* state;
  const char* start;  // nullptr: null
  const char* end;
};

inline std::string Quoted(const char* s) {
  return s == nullptr ? "null" : "\"" + std::string(s) + "\"";
}

// A run record as the run writes it (the fields the history reads, and some it does not).
inline std::string Record(const std::string& job_file, const char* start, const char* end,
                          const char* state, const char* result,
                          const std::vector<FixtureLine>& lines, int version = 1,
                          const std::string& admin_report = "/r/admin.htm") {
  std::string text =
      "{\n  \"format\": \"zeljob-run\",\n  \"version\": " + std::to_string(version) +
      ",\n  \"run_id\": \"TarkJob~" + std::string(start).substr(17, 2) + "\",\n  \"job_file\": \"" +
      job_file +
      "\",\n  \"job_description\": \"Nightly \\u00e4 \\\"load\\\"\",\n"
      "  \"host\": \"h\", \"pid\": 42, \"executor\": \"local\",\n"
      "  \"start\": " +
      Quoted(start) + ", \"end\": " + Quoted(end) + ",\n  \"state\": \"" + state +
      "\", \"result\": " + Quoted(result) +
      ", \"exit_status\": " + (end != nullptr ? "1" : "null") +
      ",\n  \"reports\": {\"admin\": {\"path\": \"" + admin_report +
      "\", \"made\": true}, \"user\": {\"path\": \"/r/user.htm\", \"made\": false}},\n"
      "  \"resumes\": null,\n  \"lines\": [";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const FixtureLine& l = lines[i];
    text += std::string(i ? "," : "") + "\n    {\"number\": " + std::to_string(l.number) +
            ", \"original_number\": " + std::to_string(l.original) +
            ", \"description\": \"step\", \"type\": \"Stage Loader\", \"state\": \"" + l.state +
            "\", \"start\": " + Quoted(l.start) + ", \"end\": " + Quoted(l.end) +
            ", \"exit_status\": 0, \"log_file\": \"/l\", \"status_file\": \"/s\"}";
  }
  return text + "\n  ]\n}\n";
}

}  // namespace zeljob::test
