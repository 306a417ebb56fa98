/*
 * Loads a job file through Import and, on failure, prints the reason Import gave as an event line.
 */
#include "app/command_job.h"

#include "app/console_run_events.h"
#include "jobfile/job_file.h"
#include "platform/message_box.h"

namespace zeljob {

bool LoadCommandJob(const std::string& path, JobDocument& doc, JobLoadMessages messages) {
  ConsoleMessagePresenter console;
  if (messages == JobLoadMessages::kConsole) SetMessagePresenter(&console);
  std::string why;
  const bool loaded = Import(doc, path, true, &why);
  // console is a local object, so it must not stay the presenter after the return.
  if (messages == JobLoadMessages::kConsole) SetMessagePresenter(nullptr);
  if (!loaded) PrintEventLine("the job file " + path + " cannot be loaded: " + why);
  return loaded;
}

}  // namespace zeljob
