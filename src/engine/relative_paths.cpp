/*
 * Tells relative path texts from absolute ones with a single test, on which both the wording for
 * messages and the search for paths taken elsewhere build.
 */
#include "engine/relative_paths.h"

#include <filesystem>
#include <system_error>

#include "util/text_rules.h"

namespace zeljob {
namespace {

// The folder with links and dots resolved where it exists, so that two names of one folder
// compare equal.
std::filesystem::path Resolved(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::path out = std::filesystem::weakly_canonical(folder, ec);
  // On an error such as a loop of links, only the text is normalized and links stay unresolved.
  return ec ? folder.lexically_normal() : out;
}

}  // namespace

std::string CurrentFolder() {
  std::error_code ec;
  std::filesystem::path here = std::filesystem::current_path(ec);
  return ec ? std::string() : here.string();
}

bool IsRelativePath(const std::string& text) {
  const std::string_view path = TrimBlanks(text);
  return !path.empty() && path.front() != '/';
}

std::string PathWithFolder(const std::string& text, const std::string& folder) {
  if (!IsRelativePath(text) || folder.empty()) return text;
  return text + " (in " + folder + ")";
}

std::vector<std::string> PathsTakenElsewhere(const std::vector<std::string>& paths,
                                             const std::string& job_file,
                                             const std::string& run_folder) {
  const std::string file(TrimBlanks(job_file));
  if (file.empty() || run_folder.empty()) return {};
  std::error_code ec;
  // A relative job file is resolved against the current folder, not `run_folder`: "jobs/a.job" in
  // /home/ops gives /home/ops/jobs.
  const std::filesystem::path job_folder =
      std::filesystem::absolute(std::filesystem::path(file), ec).parent_path();
  // With that job folder and a run from /home/ops, "out/log" is returned and "/tmp/x" is not.
  if (ec || Resolved(job_folder) == Resolved(run_folder)) return {};
  std::vector<std::string> out;
  for (const std::string& p : paths)
    if (IsRelativePath(p)) out.push_back(p);
  return out;
}

}  // namespace zeljob
