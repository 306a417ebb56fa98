// The instants of a report input's times, taken from its run's record "<run id>_Run.json"
// beside it: the input holds only the texts every generator reads, and a text in the hour a
// daylight-saving change repeats names two instants; the record's stamps carry their offset.
//
// The record belongs to the input when it lies in the input's folder, is named for the run id
// of the input's name ("<run id>_RepDef.txt" or "_UserDef.txt") and says that run id itself.
// Its stamps are used only where they name, as local time, the very texts the input gives
// (the engine takes both from one reading of the clock), so a record from another zone or a
// stale one changes nothing.
//
// Blocks are matched to the record's lines in order. The record holds the job's lines in the
// order of the collection, then each retry copy as it was made (its original's number in
// `original_number`, its own number above every earlier one); the input holds, per line of the
// job that ran, its block and then the blocks of its copies that ran, in the order they were
// made, then those of copies of copies, and last the job's own failure notes. So:
// - a block that is no retry block takes the first line of the job, after the one the previous
//   such block took, whose "description (type)" is the block's heading, whose state agrees with
//   the block's outcome (OK: ok or reused; FAILED: failed, ended or failed to start; SKIPPED:
//   skipped) and whose stamps name the block's texts;
// - a "Retry" block takes the first copy of the line the last such block took (a later line of
//   the record with that line's number as its original and its heading) that agrees as above;
//   when there is none, one of a copy's copies, in the order of those copies;
// - a block that takes no line (a note on the job as a whole, which carries the job's times)
//   takes the job's instants where its texts are the job's.
// Each line is tried once, so the matching takes linear time.
//
// The record is read with the engine's run record reader: one that breaks the record's rules
// (a line number outside 1 to 32767, a state with no record word, retry copies in a circle,
// ...) is not used at all.
#pragma once

#include <string>
#include <string_view>

#include "repbuilder/report_input.h"

namespace zeljob::repbuilder {

// The record's path for the input at `input_path`; empty when its name is no input's name.
std::string RecordPathFor(const std::string& input_path);

// Reads the record beside the input (only a regular file itself, no link followed, never
// waiting on a FIFO, at most kRunRecordMaxBytes) and sets the recorded instants of `input`.
// False, with `why`, when there is no such record (`why` empty) or it cannot be used: then the
// input keeps its texts alone.
bool TakeRecordedInstants(const std::string& input_path, ReportInput& input, std::string& why);

// The same from the record's text, for the run `run_id`.
bool TakeRecordedInstants(std::string_view record_text, const std::string& run_id,
                          ReportInput& input, std::string& why);

}  // namespace zeljob::repbuilder
