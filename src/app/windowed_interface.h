// What the program and its windowed module (the editor and command-line mode's message boxes,
// built with Qt) share: one entry function that hands out this table. Qt-free, so that the
// program maps no Qt library until it loads the module.
#pragma once

#include <cstdint>

#include "engine/stop_request.h"
#include "platform/message_box.h"

namespace zeljob {

// Raised whenever the table below changes, so that a module of another build is refused.
inline constexpr std::uint32_t kWindowedInterfaceVersion = 2;
inline constexpr const char* kWindowedEntryName = "zeljob_windowed_interface";

struct WindowedInterface {
  std::uint32_t interface_version;
  const char* program_version;  // the project version the module was built as
  // The "Tolvaran" editor: builds the application and the window, runs until it is closed.
  int (*run_editor)(int argc, char** argv);
  // Command-line mode's messages as modal boxes on the display (and on standard error); the
  // presenter is made on first use of the module and given back to it for deletion. A request
  // of `stop` (not owned, may be null) closes an open box with its safe answer, and once it has
  // come no box opens any more.
  MessagePresenter* (*new_display_presenter)(const StopRequest* stop);
  void (*delete_display_presenter)(MessagePresenter* presenter);
};

// The type of the module's entry function, found by kWindowedEntryName.
using WindowedEntry = const WindowedInterface* (*)();

}  // namespace zeljob
