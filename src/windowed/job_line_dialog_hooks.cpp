#include "windowed/job_line_dialog_hooks.h"

#include "editor/job_line_commands.h"
#include "editor/make_launcher.h"
#include "windowed/batch_definition_frm.h"
#include "windowed/batch_line_dialog.h"

namespace zeljob {
namespace {

// The dialog reads this window's job lines and log folder while one command runs; afterwards
// it holds no reference to the window, which may go before the dialog does.
class DialogForWindow {
 public:
  explicit DialogForWindow(BatchDefinitionFrm& window) : dialog_(BatchLineDialog::Instance()) {
    dialog_.SetJobLines(&window);
    dialog_.SetLogFileDirSource([&window] { return window.Document().LogFileDir; });
  }
  ~DialogForWindow() {
    dialog_.SetJobLines(nullptr);
    dialog_.SetLogFileDirSource({});
  }
  DialogForWindow(const DialogForWindow&) = delete;
  DialogForWindow& operator=(const DialogForWindow&) = delete;

  BatchLineDialog& dialog() { return dialog_; }

 private:
  BatchLineDialog& dialog_;
};

}  // namespace

void JobLineDialogHooks::AddBline(BatchDefinitionFrm& window) {
  DialogForWindow use(window);
  zeljob::AddBline_Click(window, use.dialog());
}

void JobLineDialogHooks::ChangeBline(BatchDefinitionFrm& window) {
  DialogForWindow use(window);
  zeljob::ChangeBline_Click(window, use.dialog());
}

void JobLineDialogHooks::DeleteBline(BatchDefinitionFrm& window) {
  zeljob::DeleteBline_Click(window);
}

void JobLineDialogHooks::MakeBatch(BatchDefinitionFrm& window) {
  zeljob::MakeBatch_Click(window.Document());
}

}  // namespace zeljob
