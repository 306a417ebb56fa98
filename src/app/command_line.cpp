#include "app/command_line.h"

#include <signal.h>

#include <csignal>
#include <filesystem>

#include "app/command_job.h"
#include "app/console_run_events.h"
#include "app/resume_command.h"
#include "engine/run_job.h"
#include "engine/run_status.h"
#include "model/job_document.h"
#include "platform/descriptor_limit.h"
#include "util/text_rules.h"

namespace zeljob {
namespace {

// Lives for the program: a signal may come at any time after the handlers are installed.
StopRequest g_stop;

extern "C" void OnStopSignal(int signo) {
  g_stop.RequestBySignal(signo);
}

// SIGINT, SIGTERM and SIGHUP (a closed terminal or session) without SA_RESTART, so that the
// scheduler's wait returns at once and sees the request. A second request also ends the lines
// still running (see RunScheduler).
void InstallStopHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  // A reader of standard error that goes away must not end the run before its reports; the
  // programs the run starts get every signal back at its default.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

// The record names the job file so that a resume finds it from any folder.
std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

}  // namespace

StopRequest& CommandLineStopRequest() {
  return g_stop;
}

std::string CommandLineText(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

std::optional<int> ProcessCommandLine(const std::string& command_text) {
  if (TrimBlanks(command_text).empty()) return std::nullopt;
  // Many parallel lines need many descriptors; the soft limit of a login shell is often 1024.
  std::string why;
  if (!RaiseDescriptorLimit(why))
    PrintEventLine("the descriptor limit cannot be raised (" + why + "); the run goes on");
  // "--resume <record>": the job file that the record names, as it is now.
  ResumePlan plan;
  ResumeLock lock;  // held until the resumed run is over
  const bool resume = IsResumeCommand(command_text);
  if (resume) {
    if (std::optional<int> refused = LoadResumeCommand(command_text, plan, lock)) return *refused;
  }
  const std::string job_path = resume ? plan.job_file : command_text;
  JobDocument doc;
  if (!LoadCommandJob(job_path, doc)) return kExitNoJob;
  // Only now: a signal must still end a program that waits on a message box nobody closes.
  InstallStopHandlers();
  if (resume && !AwaitLeftoverToolsOnConsole(plan, g_stop)) return kExitFatal;
  ConsoleRunEvents events;
  RunControl control;
  control.events = &events;
  control.stop_request = &g_stop;
  LeftRunningLines left_running;
  control.left_running = &left_running;
  control.job_file = AbsolutePath(job_path);
  control.resume = resume ? &plan : nullptr;
  std::string run_folder;
  const std::int16_t status = RunJob(BuildJobSpec(doc), run_folder, control);
  // A second request that came while the reports were made ends the lines the run left
  // running; the reports said what was true when they were made.
  if (g_stop.Count() >= 2) left_running.EndAll(events);
  // A stop request ends the run as a fatal one, whenever it came.
  if (g_stop.Requested()) return kExitFatal;
  switch (status) {
    case kRunWithoutErrors:
      return kExitWithoutErrors;
    case kRunWithErrors:
      return kExitWithErrors;
    case kRunNotStarted:
      return kExitNotStarted;
    default:
      return kExitFatal;
  }
}

}  // namespace zeljob
