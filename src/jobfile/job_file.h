// Reading and writing the XML job file of the job being edited.
#pragma once

#include <string>

#include "model/job_document.h"

namespace zeljob {

// Reads the file into the header texts and the table; on failure shows its message, leaves the
// document as it was and returns false, with the real reason in `why` when it is given.
// `from_command_line` selects the icon only.
bool Import(JobDocument& doc, const std::string& path, bool from_command_line,
            std::string* why = nullptr);
// Writes the job; false when the user declines to overwrite or the write fails (then with a
// message, and JobSaved stays false).
bool Export(JobDocument& doc, const std::string& path, bool ask_overwrite);

}  // namespace zeljob
