// The zeljob program: with a job file path on the command line it runs that job unattended;
// without one the editor window opens. The mode is decided first; only what it needs is built,
// and the windowed part (Qt) is loaded only for a window or a message box.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/check_command.h"
#include "app/command_line.h"
#include "app/deferred_display_presenter.h"
#include "app/display_probe.h"
#include "app/graph_command.h"
#include "app/history_command.h"
#include "app/program_info.h"
#include "app/submit_command.h"
#include "app/windowed_loader.h"
#include "platform/process_table.h"
#include "util/text_rules.h"

int main(int argc, char** argv) {
  // Before any line starts: what a line's program leaves behind becomes this program's child,
  // so that ending the line can find it and no zombie of it is left to init.
  zeljob::process_table::AdoptOrphans();
  if (auto info = zeljob::HandleInfoArguments(zeljob::CommandLineText(argc, argv))) return *info;
  if (auto graph = zeljob::HandleGraphCommand(zeljob::CommandLineText(argc, argv))) return *graph;
  if (auto history = zeljob::HandleHistoryCommand(zeljob::CommandLineText(argc, argv)))
    return *history;
  // Month names of the report times follow the user's locale; numbers keep the C form that job
  // files use.
  std::setlocale(LC_TIME, "");
  const std::string command_text = zeljob::CommandLineText(argc, argv);
  if (zeljob::TrimBlanks(command_text).empty()) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if ((platform == nullptr || *platform == '\0') && !zeljob::DisplayReachable()) {
      std::fprintf(stderr,
                   "zeljob: the editor needs a display; give a job file path to run a job "
                   "unattended.\n");
      return 1;
    }
    std::string why;
    const zeljob::WindowedInterface* windowed = zeljob::LoadWindowedModule(why);
    if (windowed == nullptr) {
      std::fprintf(stderr, "zeljob: the editor cannot be started: %s\n", why.c_str());
      return 1;
    }
    return windowed->run_editor(argc, argv);
  }
  // Command-line mode: messages are boxes when a display is there, lines on standard error
  // otherwise; either way no widget exists unless a message is shown.
  zeljob::DeferredDisplayPresenter display_messages(&zeljob::CommandLineStopRequest());
  if (zeljob::DisplayReachable()) zeljob::SetMessagePresenter(&display_messages);
  int status = 0;
  if (auto checked = zeljob::HandleCheckArgument(command_text))
    status = *checked;
  else if (auto submitted = zeljob::HandleSubmitCommand(command_text))
    status = *submitted;
  else
    status = zeljob::ProcessCommandLine(command_text).value_or(zeljob::kExitWithoutErrors);
  zeljob::SetMessagePresenter(nullptr);
  return status;
}
