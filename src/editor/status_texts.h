// What the main window's status bar says about the job: the bound file, the number of job
// lines, and whether there are changes that are not saved.
#pragma once

#include <optional>
#include <string>

#include "model/job_document.h"

namespace zeljob {

struct StatusTexts {
  std::string file;   // the bound file, or "No job file"
  std::string lines;  // "1 job line", "12 job lines"; "2 of 9 job lines" while a filter hides some
  std::string saved;  // "Unsaved changes", "Saved", or empty for an empty job never saved
  bool modified = false;  // there is something not saved to lose: the caption's marker
};

// `shown`: the rows a filter lets through, when one is set.
StatusTexts StatusFor(const JobDocument& doc, std::optional<int> shown = std::nullopt);

}  // namespace zeljob
