// The Options button: the line's tool edits the options in its configuration mode and answers
// through a private temporary file.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zeljob {

// The folder for the answer file: TMPDIR when it names a folder by a path without blanks or
// quotes (the path goes to the tool unquoted), else /tmp.
std::string OptionsTempFolder();

// Runs the tool of `type` as "<tool> -config <temp file><extra> <real_options>" and waits for
// it, calling `set_enabled(false)` before and `set_enabled(true)` after; the wait hook runs
// while it waits. Gives the tool's new options, or nothing when it answered "canceled", nothing
// or could not run (its message then shown). The temporary file is always removed.
std::optional<std::string> EditOptionsWithTool(const std::string& type,
                                               const std::string& real_options,
                                               const std::function<void(bool)>& set_enabled);

}  // namespace zeljob
