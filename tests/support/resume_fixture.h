// The fixture of the tests that run and resume jobs through the program: reference tool lines
// that count their runs, and the run records below the log folder.
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/run_record.h"
#include "support/command_line_fixture.h"

namespace zeljob {

// A reference tool line that counts its runs in `counter` and ends with `outcome`.
inline LineSpec Tool(const std::string& nr, const std::string& type, int sleep_ms,
                     const std::string& counter, const std::string& outcome = "ok") {
  LineSpec l;
  l.nr = nr;
  l.description = "Tool " + nr;
  l.type = type;
  l.options = "-sleep " + std::to_string(sleep_ms) + " -failuntil 1 -counter \"" + counter +
              "\" -outcome " + outcome;
  return l;
}

class ResumeTest : public CommandLineTest {
 protected:
  std::string Counter(const std::string& nr) const { return dir_ / ("count" + nr); }
  int Runs(const std::string& nr) const { return std::atoi(test::ReadFile(Counter(nr)).c_str()); }

  // Every record below the log folder.
  std::set<std::string> Records() const {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_ / "log", ec)) {
      const std::string name = e.path().filename().string();
      if (name.ends_with("_Run.json") && name[0] != '.') out.insert(e.path().string());
    }
    return out;
  }

  // The record as the resume reads it: every field within the record's rules.
  static RunRecord ReadRecord(const std::string& path) {
    RunRecord record;
    std::string why;
    EXPECT_TRUE(ParseRunRecord(test::ReadFile(path), record, why)) << path << ": " << why;
    return record;
  }

  // number -> record word of the state of the record's lines of the job (not retry copies).
  static std::map<std::int64_t, std::string> LineStates(const RunRecord& record) {
    std::map<std::int64_t, std::string> out;
    for (const RecordLine& l : record.lines) {
      if (l.original_number == 0) out[l.number] = std::string(RecordWord(l.state));
    }
    return out;
  }

  // The one record that `before` did not hold; empty when the run wrote none.
  std::string NewRecord(const std::set<std::string>& before) const {
    for (const std::string& r : Records()) {
      if (before.count(r) == 0) return r;
    }
    return {};
  }

  // The administrators' report input beside a record.
  static std::vector<std::string> AdminInputOf(const std::string& record) {
    const std::string id = std::filesystem::path(record).filename().string();
    return test::ReadReportInput(std::filesystem::path(record).parent_path() /
                                 (id.substr(0, id.size() - 9) + "_RepDef.txt"));
  }

  int Run(const std::vector<std::string>& args) { return WaitExit(StartZeljob(args, dir_)); }
};

}  // namespace zeljob
