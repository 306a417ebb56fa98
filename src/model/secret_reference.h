// A secret named in a line's options or arguments, "${secret:NAME}": where such names stand in
// a text, and the text with each put in place by a lookup. Only the line's start resolves them;
// everything else (the job file, reports, records, standard error) keeps them as written.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zeljob {

// The environment variable that hands a started tool the 1-based positions (after the program's
// name, comma separated) of the arguments that hold a secret's value, so that a tool that logs
// its arguments can leave those out. It holds positions, never a value.
inline constexpr const char* kSecretArgumentsVariable = "ZELJOB_SECRET_ARGUMENTS";
// A secret's value for the cluster node's helper is in the variable of this prefix and the
// name's bytes in hex digits, so that any name makes one variable name.
inline constexpr const char* kSecretVariablePrefix = "ZELJOB_SECRET_VALUE_";
std::string SecretVariable(std::string_view name);

// Letters, digits, '_', '-' and '.', not empty and neither "." nor "..", so that a name is
// always one file in a folder.
bool IsSecretName(std::string_view name);

// "${secret:NAME}".
std::string SecretPlaceholder(std::string_view name);

// The names of the well-formed placeholders in `text`, in order, each once. A "${secret:"
// whose name breaks the rule or is not closed is text like any other.
std::vector<std::string> SecretNamesIn(std::string_view text);

// `text` with every well-formed placeholder replaced by what `value_of` gives for its name.
std::string ReplaceSecrets(std::string_view text,
                           const std::function<std::string(const std::string&)>& value_of);

}  // namespace zeljob
