// The program's two informational arguments, --help and --version, for administrators who meet
// it on a job server.
#pragma once

#include <optional>
#include <string>

namespace zeljob {

// When the whole command-line text is exactly "--help" or "--version", prints the usage (with
// the registry file and tools folder this copy uses) or the version on standard output and gives
// the exit status; nothing otherwise: any other text is a job file path.
std::optional<int> HandleInfoArguments(const std::string& command_text);

}  // namespace zeljob
