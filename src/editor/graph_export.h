// Exporting the picture of a job from the editor: which file to write (asked through the
// presenter), and the SVG written in one step, so a failed export leaves the old file alone.
#pragma once

#include <optional>
#include <string>

#include "platform/message_box.h"

namespace zeljob {

enum class GraphExportFormat { kSvg, kPng };

// The file dialog of an export; `job_file` (the bound job file, possibly empty) proposes
// "<job name>.svg" or ".png" beside it.
FileRequest GraphExportRequest(GraphExportFormat format, const std::string& job_file);

// Asks for the file; nothing when the user cancels.
std::optional<std::string> ChooseGraphExport(GraphExportFormat format, const std::string& job_file);

// Writes `svg` to `path`; false with the system's reason in `why`.
bool WriteGraphSvg(const std::string& path, const std::string& svg, std::string& why);

// The message of a failed export, with the file and the reason.
void ShowGraphExportFailure(const std::string& path, const std::string& why);

}  // namespace zeljob
