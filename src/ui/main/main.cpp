// The zeljob program: with a job file path on the command line it runs that job unattended;
// without one the editor window opens. The mode is decided first; only what it needs is built.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/text_rules.h"
#include "ui/main/command_line.h"
#include "ui/main/display_message_presenter.h"
#include "ui/main/editor.h"
#include "ui/main/program_info.h"

int main(int argc, char** argv) {
  if (auto info = zeljob::HandleInfoArguments(zeljob::CommandLineText(argc, argv))) return *info;
  // Month names of the report times follow the user's locale; numbers keep the C form that job
  // files use.
  std::setlocale(LC_TIME, "");
  const std::string command_text = zeljob::CommandLineText(argc, argv);
  if (zeljob::TrimBlanks(command_text).empty()) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if ((platform == nullptr || *platform == '\0') &&
        !zeljob::DisplayMessagePresenter::DisplayReachable()) {
      std::fprintf(stderr,
                   "zeljob: the editor needs a display; give a job file path to run a job "
                   "unattended.\n");
      return 1;
    }
    return zeljob::RunEditor(argc, argv);
  }
  // Command-line mode: messages are boxes when a display is there, lines on standard error
  // otherwise; either way no widget exists unless a message is shown.
  zeljob::DisplayMessagePresenter display_messages;
  if (zeljob::DisplayMessagePresenter::DisplayReachable())
    zeljob::SetMessagePresenter(&display_messages);
  return zeljob::ProcessCommandLine(command_text).value_or(zeljob::kExitWithoutErrors);
}
