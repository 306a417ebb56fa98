// Reading a run record back ("<run id>_Run.json"), for --resume and the editor: only from a file
// of the user's own (or root's) in a folder no one else may write to, within a size cap, and
// with every field checked against the types and ranges of run-record.schema.json before
// anything acts on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run_record.h"

namespace zeljob {

// What reading a record of `text_size` bytes may take for its tree: what a real record can
// need (its texts, twice over as strings grow, and the values of 32767 lines), and never more
// than 16 times the text; a text of many tiny values is refused instead of filling the memory.
std::size_t RunRecordMemoryBudget(std::size_t text_size);

// The record in `text`: false, with the reason naming the first field that fails, when it is
// no run record of version kRunRecordVersion or any field breaks the schema (a line number
// outside 1 to 32767, a state not in the list, a stamp that is no real time, a job file that is
// not an absolute path, a path with a NUL, two lines of one number, retry copies that go back
// to no line or in a circle, ...).
bool ParseRunRecord(std::string_view text, RunRecord& record, std::string& reason);

// The record of the file `path` as ParseRunRecord reads it, when the file passes the trusted
// file rule (ReadTrustedFile) and holds at most kRunRecordMaxBytes; false with a reason that
// names the file.
bool ReadRunRecord(const std::string& path, RunRecord& record, std::string& reason);

// For each line of a record that ParseRunRecord accepted, the number of the job line it counts
// for: its own, or the one its retry copies go back to. Linear in the number of lines.
std::vector<std::int32_t> JobLinesOf(const std::vector<RecordLine>& lines);

}  // namespace zeljob
