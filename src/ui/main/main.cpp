// The zeljob program: with a job file path on the command line it runs that job unattended;
// without one the editor window opens.
#include <clocale>
#include <cstdio>

#include "ui/main/command_line.h"
#include "ui/main/display_message_presenter.h"
#include "ui/main/program_info.h"  // [issue 11 stand-in, the lead redoes this at merge]

int main(int argc, char** argv) {
  if (auto info = zeljob::HandleInfoArguments(zeljob::CommandLineText(argc, argv))) return *info;
  // Month names of the report times follow the user's locale; numbers keep the C form that job
  // files use.
  std::setlocale(LC_TIME, "");
  // Messages are boxes when a display is there, lines on standard error otherwise; either way
  // no widget exists unless a message is shown.
  zeljob::DisplayMessagePresenter display_messages(argc, argv);
  if (zeljob::DisplayMessagePresenter::DisplayReachable())
    zeljob::SetMessagePresenter(&display_messages);
  const std::optional<int> status = zeljob::ProcessCommandLine(zeljob::CommandLineText(argc, argv));
  if (status) return *status;
  std::fprintf(stderr,
               "zeljob: the editor window is not available yet; give a job file path to run a "
               "job.\n");
  return 0;
}
