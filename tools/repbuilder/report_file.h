// How the generator writes a report file: replaced in one step through a temporary file that it
// names and locks as its own, so that the next run removes what a killed one left behind.
#pragma once

#include "platform/atomic_file.h"

namespace zeljob::repbuilder {

// The temporary of "admin.htm" is ".admin.htm.RepBuilder.XXXXXX".
inline constexpr const char* kReportTempTag = "RepBuilder";

inline AtomicFileOptions ReportFileOptions() {
  AtomicFileOptions options;
  // Not synced to disk: a report can be made again from its input, and the syncs would cost
  // a run about 2 ms.
  options.durable = false;
  options.owner_tag = kReportTempTag;
  return options;
}

}  // namespace zeljob::repbuilder
