// The zeljob program: with a job file path on the command line it runs that job unattended;
// without one the editor window opens.
#include <clocale>
#include <cstdio>

#include "ui/main/command_line.h"

int main(int argc, char** argv) {
  // Month names of the report times follow the user's locale; numbers keep the C form that job
  // files use.
  std::setlocale(LC_TIME, "");
  const std::optional<int> status = zeljob::ProcessCommandLine(zeljob::CommandLineText(argc, argv));
  if (status) return *status;
  std::fprintf(stderr,
               "zeljob: the editor window is not available yet; give a job file path to run a "
               "job.\n");
  return 0;
}
