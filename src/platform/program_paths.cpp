/*
 * Builds the log and help folders as text hung onto the program's folder, with the ".." left
 * unresolved in what is returned.
 */
#include "platform/program_paths.h"

#include <filesystem>
#include <system_error>

namespace zeljob {
namespace {

std::string Folder() {
  // Without this, an unknown program folder would give "/../log", a path at the root.
  const std::string folder = ProgramFolder();
  return folder.empty() ? "." : folder;
}

}  // namespace

std::string DefaultLogFolder() {
  // <prefix>/bin/../log is no user's folder.
  if (RunningFromInstall()) {
    const std::string own = UserDefaultLogFolder();
    if (!own.empty()) return own;
  }
  return Folder() + "/../log";
}

std::string HelpFolder() {
  const std::string beside = Folder() + "/../help";
  std::error_code ec;
  if (std::filesystem::is_directory(beside, ec)) return beside;
  return Folder() + "/../share/zeljob/help";
}

}  // namespace zeljob
