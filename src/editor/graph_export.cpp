/*
 * Handles an export of the job graph in separate steps: propose and ask for a file, write the
 * bytes, show a failure. Writing only reports its reason through `why`; showing it is left to the
 * caller.
 */
#include "editor/graph_export.h"

#include <filesystem>

#include "platform/atomic_file.h"
#include "platform/message_box.h"

namespace zeljob {

FileRequest GraphExportRequest(GraphExportFormat format, const std::string& job_file) {
  const bool svg = format == GraphExportFormat::kSvg;
  FileRequest r;
  r.kind = FileDialogKind::Save;
  r.title = svg ? "Export Job Graph as SVG" : "Export Job Graph as PNG";
  r.filter = svg ? "SVG image (*.svg)|*.svg" : "PNG image (*.png)|*.png";
  r.default_suffix = svg ? "svg" : "png";
  r.confirm_overwrite = true;
  if (!job_file.empty()) {
    std::filesystem::path proposed(job_file);
    // Swaps the extension of the job file and keeps its folder: /jobs/night.x is proposed as
    // /jobs/night.svg.
    proposed.replace_extension(r.default_suffix);
    r.initial_path = proposed.string();
  }
  return r;
}

std::optional<std::string> ChooseGraphExport(GraphExportFormat format,
                                             const std::string& job_file) {
  std::optional<std::string> chosen = ChooseFile(GraphExportRequest(format, job_file));
  // An empty path counts as a cancel, so a caller that gets a value has a name to write to.
  if (chosen && chosen->empty()) return std::nullopt;
  return chosen;
}

bool WriteGraphExport(const std::string& path, std::string_view bytes, std::string& why) {
  AtomicFile file;
  AtomicFileOptions options;
  options.durable = false;  // made again from the job at any time
  if (!file.Open(path, options)) {
    why = file.error();
    return false;
  }
  file.Write(bytes);
  // Success hangs on Commit: before it, `path` does not have the new picture.
  if (!file.Commit()) {
    why = file.error();
    return false;
  }
  return true;
}

void ShowGraphExportFailure(const std::string& path, const std::string& why) {
  ShowMessage("The job graph could not be written to " + path + ": " + why, "Job Graph",
              MsgButtons::Ok, MsgIcon::Exclamation);
}

}  // namespace zeljob
