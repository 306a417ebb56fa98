/*
 * Builds the shell script for a whole-job Slurm submission and puts it on disk. BatchScriptText
 * makes the content, BatchScriptName a file name out of the job file's name and a stamp, and
 * WriteBatchScript takes a name and a text and returns the path of the file it made. The three
 * share no state.
 */
#include "app/batch_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/executor_setting.h"
#include "engine/new_file.h"
#include "jobfile/launcher_file.h"

namespace zeljob {

namespace {

constexpr mode_t kScriptMode = 0700;
constexpr int kNameTries = 100;

std::string Variable(const char* name, const std::string& value) {
  return std::string(name) + "=" + ShellQuote(value) + "\n";
}

}  // namespace

std::string BatchScriptText(const BatchScriptRun& run) {
  // A failed cd ends the script with status 2, so the program does not start in another folder.
  // exec puts the program in the shell's place, so the exit status is the program's own.
  return "#!/bin/sh\n"
         "# Written by zeljob --submit: the job's lines run as steps of this allocation.\n"
         "cd " +
         ShellQuote(run.folder) + " || exit 2\n" + Variable(kExecutorEnv, "slurm-steps") +
         Variable("ZELJOB_REGISTRY", run.registry) + "export " + kExecutorEnv +
         " ZELJOB_REGISTRY\n" + "exec " + ShellQuote(run.program) + " " + ShellQuote(run.job_file) +
         "\n";
}

std::string BatchScriptName(const std::string& job_file, const std::string& stamp) {
  std::string name = std::filesystem::path(job_file).filename().string();
  for (char& c : name) {
    // isalnum is undefined for a negative char, so bytes from 0x80 up go in as unsigned.
    const auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '.' && c != '_' && c != '-') c = '_';
  }
  // A leading '-' or '.' would make it an option or a hidden file.
  if (name.empty() || name.front() == '-' || name.front() == '.') name.insert(0, "job");
  return name + "_" + stamp + "_sbatch.sh";
}

std::string WriteBatchScript(const std::string& folder, const std::string& name,
                             const std::string& text, std::string& reason) {
  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) {
    reason = folder + ": " + std::strerror(errno);
    return {};
  }
  // Needs a name that ends in ".sh": "a.sh" gives the stem "a", and the second try is "a_2.sh".
  const std::string stem = name.substr(0, name.size() - 3);  // without ".sh"
  std::string chosen;
  int fd = -1;
  for (int k = 1; k <= kNameTries && fd < 0; ++k) {
    chosen = k == 1 ? name : stem + "_" + std::to_string(k) + ".sh";
    fd = CreateNewFileAt(dir_fd, chosen, kScriptMode);
    // Only a taken name is worth another try. When all 100 names are taken, the last EEXIST
    // becomes the reason.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    reason = folder + "/" + chosen + ": " + std::strerror(errno);
    ::close(dir_fd);
    return {};
  }
  // The umask takes nothing away: the owner runs it, nobody else reads it.
  bool written = false;
  if (::fchmod(fd, kScriptMode) != 0) {
    reason = folder + "/" + chosen + ": " + std::strerror(errno);
    ::close(fd);
    ::unlinkat(dir_fd, chosen.c_str(), 0);  // ours: created exclusively a moment ago
  } else {
    written = WriteAndCloseNewFile(dir_fd, chosen, fd, text, reason);
  }
  ::close(dir_fd);
  if (!written) return {};
  return (folder.ends_with('/') ? folder : folder + "/") + chosen;
}

}  // namespace zeljob
