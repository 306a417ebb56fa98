// The Make Batch File command: writes the launcher that runs the job's saved file unattended.
#pragma once

#include "model/job_document.h"

namespace zeljob {

// Asks where to write it (through the message seam) and writes it; the job's unsaved edits
// are not in its file, so the launcher runs the file as saved.
void MakeLauncher(const JobDocument& doc);

}  // namespace zeljob
