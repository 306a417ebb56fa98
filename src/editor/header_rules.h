// The checks of the job header fields, without widgets: the report file name check, the whole
// header check before a save or a job line edit, and the missing log folder question.
#pragma once

#include <string>

#include "model/job_document.h"

namespace zeljob {

// True when the report file name passes; else shows its message and yields false. A missing
// file is probed by creating it exclusively and deleting it again.
bool CheckReportFileName(const std::string& name);

// The eight checks in their fixed order; on the first failure shows its message and yields false.
bool ValidateJobHeader(const JobDocument& doc);

// Creates the folder with its missing parents; a failure is said with the system's reason.
void CreateLogDirectory(const std::string& path);

// Leaving the log file directory field: a missing folder is offered for creation.
void CheckLogDirectoryOnLeave(const std::string& text);

// A folder exists at the path with blanks trimmed at both ends.
bool FolderExists(const std::string& text);
// The "Max. Parallel Lines" field on leaving it: empty or a whole number from 1 to 32767, else
// a message (the text stays; a run of the job would be refused).
bool CheckMaxParallelLines(const std::string& text);
// The same for "If Still Running" (empty, start, skip or wait), "Keep Runs" and "Keep Days".
bool CheckIfStillRunning(const std::string& text);
bool CheckKeepRuns(const std::string& text);
bool CheckKeepDays(const std::string& text);

}  // namespace zeljob
