#include "jobfile/launcher_file.h"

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
  // Runnable by cron and systemd; set on the temporary, so that the mode never lands on a file
  // that the path names after the rename.
  AtomicFileOptions options;
  options.mode = 0755;
  AtomicFile file;
  if (file.Open(path, options)) file.Write(LauncherText(program, job_path));
  if (!file.Commit()) {
    error = file.error();
    return false;
  }
  return true;
}

}  // namespace zeljob
