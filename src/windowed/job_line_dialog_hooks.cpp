#include "windowed/job_line_dialog_hooks.h"

#include "editor/job_line_commands.h"
#include "editor/make_launcher.h"
#include "windowed/batch_definition_frm.h"
#include "windowed/batch_line_dialog.h"

namespace zeljob {

// The dialog lives for one command, a child of the window; it reads this window's job lines and
// log folder, and the hooks' memory carries what it remembers to the next command.
void JobLineDialogHooks::AddBline(BatchDefinitionFrm& window) {
  BatchLineDialog dialog(&window, memory_, window);
  dialog.SetLogFileDirSource([&window] { return window.Document().LogFileDir; });
  zeljob::AddBline_Click(window, dialog);
}

void JobLineDialogHooks::ChangeBline(BatchDefinitionFrm& window) {
  BatchLineDialog dialog(&window, memory_, window);
  dialog.SetLogFileDirSource([&window] { return window.Document().LogFileDir; });
  zeljob::ChangeBline_Click(window, dialog);
}
void JobLineDialogHooks::DeleteBline(BatchDefinitionFrm& window) {
  zeljob::DeleteBline_Click(window);
}

void JobLineDialogHooks::MakeBatch(BatchDefinitionFrm& window) {
  zeljob::MakeBatch_Click(window.Document());
}

}  // namespace zeljob
