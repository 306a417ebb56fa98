// What "Job Line Details" remembers from one use to the next, and the decisions of its three
// "..." file pickers. The window keeps the memory; each use of the dialog reads and updates it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/message_box.h"

namespace zeljob {

struct JobLineDialogMemory {
  std::int16_t default_type_index = 0;  // the type a new line starts with; set by OK
  // The pickers keep their filter, file name and start folder.
  FileRequest own_program{FileDialogKind::Open,
                          "Open Batch File",
                          "Batch files (*.bat;*.exe)|*.bat;*.exe",
                          "",
                          "",
                          false,
                          ""};
  FileRequest int_log_file{FileDialogKind::Save,
                           "Save Intermediate Log File",
                           "Text files (*.txt)|*.txt",
                           "",
                           "",
                           false,
                           ""};
  FileRequest int_err_file{FileDialogKind::Save,
                           "Save Intermediate Error File",
                           "Text files (*.txt)|*.txt",
                           "",
                           "",
                           false,
                           ""};
};

struct FilePickerSpec {
  FileRequest JobLineDialogMemory::*picker;
  const char* button_name;
  const char* empty_field_filter;  // the filter set when the field is empty
  bool log_folder_start;           // an empty field starts in the log file directory
  bool trims_first;                // the field's text is trimmed before anything else
};

extern const FilePickerSpec kOwnProgramPicker;
extern const FilePickerSpec kIntLogFilePicker;
extern const FilePickerSpec kIntErrFilePicker;

// Runs the picker for a field holding `field_text` (trimmed in place first where its picker's
// settings say so) through the file dialog seam; the field's new text, or nothing when it keeps its
// own.
std::optional<std::string> PickJobLineFile(const FilePickerSpec& spec, JobLineDialogMemory& memory,
                                           std::string& field_text,
                                           const std::string& log_file_dir);

}  // namespace zeljob
