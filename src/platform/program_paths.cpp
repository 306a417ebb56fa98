#include "platform/program_paths.h"

#include <filesystem>
#include <system_error>

namespace zeljob {

std::string ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return ".";
  return exe.parent_path().string();
}

std::string DefaultLogFolder() {
  return ProgramFolder() + "/../log";
}

std::string HelpFolder() {
  const std::string beside = ProgramFolder() + "/../help";
  std::error_code ec;
  if (std::filesystem::is_directory(beside, ec)) return beside;
  return ProgramFolder() + "/../share/zeljob/help";
}

}  // namespace zeljob
