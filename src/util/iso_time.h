// Time stamps of the run record: ISO 8601 local time with milliseconds and the offset
// ("2026-12-21T17:43:42.123+01:00"), read back to seconds since the epoch.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "util/report_time.h"

namespace zeljob {

using WallTime = std::chrono::system_clock::time_point;

std::string IsoTime(WallTime when);
std::string IsoTimeNow();
// True for exactly the form IsoTime writes, with a real date and time of day and an offset of
// at most 18 hours: what a run record's stamps must be before they are read or copied.
bool IsRecordTime(const std::string& text);
// Seconds since the epoch of such a text (any offset, "Z" too); nothing when it is none.
std::optional<double> ParseIsoTime(const std::string& text);
// The moment of such a text, to its millisecond; nothing when it is none.
std::optional<WallTime> ParseIsoWallTime(const std::string& text);
// The report stamp (local time text and instant) of such a text; empty when it is none.
ReportStamp ReportStampOfIso(const std::string& text);

}  // namespace zeljob
