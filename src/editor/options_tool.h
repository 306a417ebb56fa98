// The Options button: the line's tool edits the options in its configuration mode and answers
// through a private temporary file.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/child_process.h"

namespace zeljob {

// The folder for the answer file: TMPDIR when it names a folder by a path without blanks or
// quotes (the path goes to the tool unquoted), else /tmp.
std::string OptionsTempFolder();

// One run of a tool's own options editor, as "<tool> -config <temp file><extra> <real_options>",
// started without waiting for it: the caller watches EndDescriptor (or asks Ended now and
// then) and takes the Answer once the tool has ended. The temporary file is always removed.
class OptionsEdit {
 public:
  // Starts the tool of `type`; nullptr when there is nothing to wait for (the tool is missing,
  // the temporary file cannot be made, or the tool cannot start: its message is shown then).
  static std::unique_ptr<OptionsEdit> Start(const std::string& type,
                                            const std::string& real_options);
  ~OptionsEdit();
  OptionsEdit(const OptionsEdit&) = delete;
  OptionsEdit& operator=(const OptionsEdit&) = delete;

  // Readable once the tool has ended; -1 when the system gives none (ask Ended now and then).
  // Owned by this object.
  int EndDescriptor() const { return end_fd_; }
  // True once the tool's process has ended.
  bool Ended();
  // After the end: the tool's new options, or nothing when it answered "canceled" or nothing.
  std::optional<std::string> Answer() const;

 private:
  OptionsEdit() = default;
  std::string answer_path_;
  ProcessHandle handle_ = 0;
  int end_fd_ = -1;
};

}  // namespace zeljob
