// The one rule that hides a password in a job line's options wherever they are shown (the
// editor's grid, the job line dialog): the real options are never changed by it.
#pragma once

#include <optional>
#include <string>

namespace zeljob {

// The options as they may be shown for a line of `program_type`: for "Run Varo Job (UNIX)"
// ("-pswd") and "Run Quillon script" ("-pwd"), everything up to the first keyword (any case)
// and the one character after it, then " ******"; for every other type the options unchanged. A
// keyword whose password is a named secret ("-pswd ${secret:db}") hides nothing: the mask starts
// at the first keyword after it that is followed by a password in the clear.
std::string MaskedOptions(const std::string& program_type, const std::string& options);

// A password in the clear in the options: where it stands (a quoted one with its quotes) and
// its value (what the started program gets).
struct ClearPassword {
  std::string::size_type offset = 0;
  std::string::size_type length = 0;
  std::string value;
};

// The password that MaskedOptions hides first: after the keyword and the one character after
// it, up to the next blank (or, when it starts with a double quote, to the closing one).
// Nothing when the options hold none or the keyword ends them.
std::optional<ClearPassword> FindClearPassword(const std::string& program_type,
                                               const std::string& options);

// True when MaskedOptions hides part of `options`: they hold a password in the clear.
bool OptionsAreMasked(const std::string& program_type, const std::string& options);

}  // namespace zeljob
