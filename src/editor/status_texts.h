// What the main window's status bar says about the job: the bound file, the number of job
// lines, and whether there are changes that are not saved.
#pragma once

#include <string>

#include "model/job_document.h"

namespace zeljob {

struct StatusTexts {
  std::string file;   // the bound file, or "No job file"
  std::string lines;  // "1 job line", "12 job lines"
  std::string saved;  // "Unsaved changes", "Saved", or empty for an empty job never saved
};

StatusTexts StatusFor(const JobDocument& doc);

}  // namespace zeljob
