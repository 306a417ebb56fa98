#include "app/program_info.h"

#include <cstdio>
#include <cstdlib>

#include "app/command_line.h"
#include "platform/registry.h"

#ifndef ZELJOB_VERSION
#define ZELJOB_VERSION "unknown"
#endif

namespace zeljob {
namespace {

constexpr const char* kUsage =
    "Usage: zeljob              open the editor window on an empty job\n"
    "       zeljob JOB-FILE     run the job unattended, without a window, and exit\n"
    "       zeljob --graph JOB-FILE\n"
    "                           write the picture of the job's lines as SVG to standard output\n"
    "       zeljob --help | --version\n"
    "\n"
    "The whole argument text, the arguments joined by single blanks, is the job file path:\n"
    "blanks need no quotes, quotes are not removed, and any text other than exactly --help or\n"
    "--version is a path. The run's events are written to standard error. A text that starts\n"
    "with \"--graph \" names the job file in the rest; the job is loaded as a run loads it and\n"
    "nothing is run (exit status 0, or 3 as below).\n"
    "\n"
    "Exit status:\n"
    "  0  finished without errors\n"
    "  1  finished with error(s)\n"
    "  2  finished with fatal error (also when stopped by SIGINT or SIGTERM)\n"
    "  3  the job file cannot be loaded or is no job file\n"
    "\n"
    "Environment:\n"
    "  ZELJOB_REGISTRY         the registry file to read instead of the installation's\n"
    "  ZELJOB_EVENTLOG_SOCKET  the syslog socket for the run's log entry (default /dev/log)\n"
    "  DISPLAY, WAYLAND_DISPLAY  a display shows messages as boxes; without one they go to\n"
    "                          standard error\n"
    "  XDG_STATE_HOME          the editor's default log folder is zeljob/log below it\n"
    "                          (default ~/.local/state)\n"
    "  LC_TIME                 the month names in the reports' times\n"
    "\n";

// The files as this copy finds them, so that an administrator sees which registry file and tools
// folder a run would use.
void PrintHelp() {
  const std::string tools = GetUtilsPath();
  const char* chosen = std::getenv("ZELJOB_REGISTRY");
  std::fputs(kUsage, stdout);
  std::printf("Files:\n  %s\n      the registry file%s, naming the tools folder\n",
              RegistryFilePath().c_str(),
              chosen != nullptr && *chosen != '\0' ? " (from ZELJOB_REGISTRY)" : "");
  if (tools == "/")
    std::printf("  the tools folder: not found in the registry file, so no job line can start\n");
  else
    std::printf("  %s\n      the tools folder: the job line tools and RepBuilder.exe\n",
                tools.c_str());
  std::printf(
      "  %s../Jobs/AdminRepJobTemplate.htm, UserRepJobTemplate.htm\n"
      "      the report templates\n"
      "  JOB-FILE, and one run folder per run below the job's log file directory\n"
      "\nSee zeljob(1).\n",
      tools.c_str());
}

}  // namespace

std::optional<int> HandleInfoArguments(const std::string& command_text) {
  if (command_text == "--help") {
    PrintHelp();
  } else if (command_text == "--version") {
    std::printf("zeljob %s\n", ZELJOB_VERSION);
  } else {
    return std::nullopt;
  }
  return std::fflush(stdout) == 0 ? kExitWithoutErrors : kExitWithErrors;
}

}  // namespace zeljob
