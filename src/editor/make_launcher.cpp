#include "editor/make_launcher.h"

#include <string>

#include "jobfile/launcher_file.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "util/number_text.h"

namespace zeljob {

void MakeLauncher(const JobDocument& doc) {
  if (doc.CurrentJobFile.empty()) {
    ShowMessage("Please first save this job", "Make .bat file", MsgButtons::Ok,
                MsgIcon::Exclamation);
    return;
  }
  FileRequest request;
  request.kind = FileDialogKind::Save;
  request.title = "Create .bat file that executes this job";
  request.filter = "Shell script (*.sh)|*.sh";
  request.default_suffix = "sh";
  request.confirm_overwrite = false;  // an existing launcher is replaced without a question
  const std::optional<std::string> chosen = ChooseFile(request);
  if (!chosen || chosen->empty()) return;
  std::string error;
  // The launcher starts the tools folder's copy, whichever copy wrote it, with the job file
  // exactly as it was saved: blanks at its ends are part of the name.
  if (!WriteLauncher(std::string(TrimBlanks(*chosen)), GetUtilsPath() + "zeljob",
                     doc.CurrentJobFile, error)) {
    ShowMessage("Unable to create .bat file: " + *chosen, "Make .bat file", MsgButtons::Ok,
                MsgIcon::Exclamation);
  }
}

}  // namespace zeljob
