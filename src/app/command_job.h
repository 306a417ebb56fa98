// The job file a command names, loaded the one way every command of the command line loads
// it: a file that cannot be loaded is told on standard error with the real reason.
#pragma once

#include <string>

#include "model/job_document.h"

namespace zeljob {

// Where the messages of the loading go.
enum class JobLoadMessages {
  kPresenter,  // the current message presenter (a box where there is a display)
  kConsole,    // lines on standard error: the command's standard output carries its result alone
};

// Loads `path` into `doc`; false, after "the job file <path> cannot be loaded: <why>" on
// standard error, when it cannot be.
bool LoadCommandJob(const std::string& path, JobDocument& doc,
                    JobLoadMessages messages = JobLoadMessages::kPresenter);

}  // namespace zeljob
