// Exporting the picture of a job from the editor: which file to write (asked through the
// presenter), and the SVG or PNG written in one step through the link-checking writer, so a
// failed export leaves the old file alone and a planted link is never written through.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/message_box.h"

namespace zeljob {

enum class GraphExportFormat { kSvg, kPng };

// The file dialog of an export; `job_file` (the bound job file, possibly empty) proposes
// "<job name>.svg" or ".png" beside it.
FileRequest GraphExportRequest(GraphExportFormat format, const std::string& job_file);

// Asks for the file; nothing when the user cancels.
std::optional<std::string> ChooseGraphExport(GraphExportFormat format, const std::string& job_file);

// Writes the picture's bytes (SVG text or PNG data) to `path`; false with the reason in `why`
// (the system's, or the link that another user could have made).
bool WriteGraphExport(const std::string& path, std::string_view bytes, std::string& why);

// The message of a failed export, with the file and the reason.
void ShowGraphExportFailure(const std::string& path, const std::string& why);

}  // namespace zeljob
