#include "editor/report_file_picker.h"

#include "platform/message_box.h"
#include "platform/program_paths.h"

namespace zeljob {

std::optional<std::string> ReportFilePicker::Pick(const std::string& field_text) {
  FileRequest request;
  // An open-file dialog in which a report that does not exist yet can be named too; nothing is
  // written here, so an existing report is taken without an overwrite question.
  request.kind = FileDialogKind::Open;
  request.may_be_new = true;
  request.title = title_;
  request.default_suffix = "htm";
  if (!field_text.empty()) {
    request.initial_path = field_text;
  } else {
    filter_ = "Zel Report Files (*.htm)|*.htm";
    request.initial_folder = DefaultLogFolder();
  }
  request.filter = filter_;
  std::optional<std::string> chosen = ChooseFile(request);
  if (chosen && chosen->empty()) chosen.reset();
  return chosen;
}

}  // namespace zeljob
