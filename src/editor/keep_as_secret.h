// "Keep as Secret ...": a password in a line's options becomes a named secret. The value goes to
// the user's secrets folder (mode 0600) and the options get "${secret:NAME}" in its place, so
// that the job file and its copies hold no password.
#pragma once

#include <optional>
#include <string>

#include "model/options_mask.h"

namespace zeljob {

// The options with `password` replaced by the placeholder of `name`.
std::string OptionsWithSecret(const std::string& options, const ClearPassword& password,
                              const std::string& name);

// The whole action on the dialog's options: the password is `selected` (the text the user
// selected in a field that shows the options unmasked) or else the one the mask hides; asks the
// name through the message seam, asks before a secret of that name is replaced, writes it. The
// new options, or nothing when nothing changed (no password, cancelled, refused, not written:
// each told in a box).
std::optional<std::string> KeepAsSecret(const std::string& type, const std::string& options,
                                        const std::optional<ClearPassword>& selected);

}  // namespace zeljob
