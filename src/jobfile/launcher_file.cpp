#include "jobfile/launcher_file.h"

#include <filesystem>
#include <system_error>

#include "platform/atomic_file.h"

namespace zeljob {

std::string ShellQuote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  quoted += '\'';
  return quoted;
}

std::string LauncherText(const std::string& program, const std::string& job_path) {
  return "#!/bin/sh\nexec " + ShellQuote(program) + " " + ShellQuote(job_path) + "\n";
}

bool WriteLauncher(const std::string& path, const std::string& program, const std::string& job_path,
                   std::string& error) {
  AtomicFile file;
  if (file.Open(path)) file.Write(LauncherText(program, job_path));
  if (!file.Commit()) {
    error = file.error();
    return false;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::permissions(path,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::replace, ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  return true;
}

}  // namespace zeljob
