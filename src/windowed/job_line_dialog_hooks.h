// The window's job line commands on a "Job Line Details" dialog, and Make Batch File on the
// launcher writer: what the Edit menu, the toolbar, the grid and the File menu run.
#pragma once

#include "editor/job_line_dialog_memory.h"
#include "windowed/job_line_command_hooks.h"

namespace zeljob {

class JobLineDialogHooks : public JobLineCommandHooks {
 public:
  void AddBline(BatchDefinitionFrm& window) override;
  void ChangeBline(BatchDefinitionFrm& window) override;
  void DeleteBline(BatchDefinitionFrm& window) override;
  void MakeBatch(BatchDefinitionFrm& window) override;

 private:
  JobLineDialogMemory memory_;  // what the dialog remembers from one use to the next
};

}  // namespace zeljob
