// The job being edited: the four header texts, the job line table and the file state. The main
// window owns one; command-line mode and tests use it without any widget.
#pragma once

#include <string>

#include "model/job_line_table.h"

namespace zeljob {

struct JobDocument {
  std::string JobDescription;  // job description
  std::string LogFile;         // administrators' report file
  std::string UserFile;        // end users' report file
  std::string LogFileDir;      // log file directory
  // At most this many job lines run at once; empty: no cap. Kept as typed, checked at a run.
  std::string MaxParallelLines;
  // The job's own mail addresses for the notice of a run's end; empty: the installation's only.
  std::string NotifyMailTo;
  // A run while an earlier one still goes ("start", "skip", "wait"), and how many run folders,
  // or for how many days, the log file directory keeps; empty: as always. Kept as typed.
  std::string IfStillRunning, KeepRuns, KeepDays;
  JobLineTable Table;
  std::string CurrentJobFile;
  bool JobSaved = false;
  bool SaveFailed = false;
};

}  // namespace zeljob
