#include "editor/job_line_dialog_memory.h"

#include <filesystem>

#include "util/number_text.h"

namespace zeljob {

const FilePickerSpec kOwnProgramPicker{
    &JobLineDialogMemory::own_program, "OwnProgramBut",
    "Batch Program(*.bat)|*.bat|Executables (*.exe;*.com)|*.exe;*.com", false, false};
const FilePickerSpec kIntLogFilePicker{&JobLineDialogMemory::int_log_file, "IntLogFileBut",
                                       "Zel Log files (*.txt)|*.txt", true, false};
const FilePickerSpec kIntErrFilePicker{&JobLineDialogMemory::int_err_file, "IntErrFileBut",
                                       "Zel Error files (*.txt)|*.txt", true, true};

std::optional<std::string> PickJobLineFile(const FilePickerSpec& spec, JobLineDialogMemory& memory,
                                           std::string& field_text,
                                           const std::string& log_file_dir) {
  FileRequest& picker = memory.*spec.picker;
  if (spec.trims_first) field_text = std::string(TrimBlanks(field_text));
  if (TrimBlanks(field_text).empty()) {
    picker.filter = spec.empty_field_filter;
    // The file name is emptied; the own program's picker keeps its folder.
    picker.initial_path.clear();
    if (spec.log_folder_start) picker.initial_folder = log_file_dir;
  } else {
    picker.initial_path = field_text;  // the file name; the start folder is the file's own
    if (spec.log_folder_start) picker.initial_folder.clear();
  }
  const std::optional<std::string> chosen = ChooseFile(picker);
  if (!chosen || chosen->empty()) return std::nullopt;
  if (!spec.log_folder_start) {  // the picker starts there next time
    picker.initial_path = *chosen;
    picker.initial_folder = std::filesystem::path(*chosen).parent_path().string();
  }
  return chosen;
}

}  // namespace zeljob
