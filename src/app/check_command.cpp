/*
 * Answers a "--check" command text: the job file is loaded, turned into a job spec and checked,
 * the findings go to standard output and the exit status tells the outcome.
 */
#include "app/check_command.h"

#include <cstdio>
#include <string_view>

#include "app/command_job.h"
#include "app/command_line.h"
#include "app/console_run_events.h"
#include "engine/job_check.h"
#include "model/job_document.h"
#include "model/typed_job.h"

namespace zeljob {

std::optional<int> HandleCheckArgument(const std::string& command_text) {
  constexpr std::string_view kOption = "--check ";
  if (!std::string_view(command_text).starts_with(kOption)) return std::nullopt;
  const std::string path = command_text.substr(kOption.size());
  JobDocument doc;
  if (!LoadCommandJob(path, doc)) return kExitNoJob;
  // The job file's folder is the one its relative paths are compared with.
  const JobCheck check = CheckJob(BuildJobSpec(doc), path, CurrentCheckSetting());
  std::string out;
  for (const std::string& line : check.Printout()) {
    out += line;
    out += '\n';
  }
  // Buffered output may fail only at the flush, so both results count: a printout that did not get
  // out gives status 4, even when the check found nothing.
  const bool written = std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
  if (std::fflush(stdout) != 0 || !written) return kExitCheckErrors;
  return CheckExitStatus(check);
}

}  // namespace zeljob
