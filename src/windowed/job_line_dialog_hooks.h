// The window's job line commands on the one "Job Line Details" dialog, and Make Batch File on
// the launcher writer: what the Edit menu, the toolbar, the grid and the File menu run.
#pragma once

#include "windowed/job_line_command_hooks.h"

namespace zeljob {

class JobLineDialogHooks : public JobLineCommandHooks {
 public:
  void AddBline(BatchDefinitionFrm& window) override;
  void ChangeBline(BatchDefinitionFrm& window) override;
  void DeleteBline(BatchDefinitionFrm& window) override;
  void MakeBatch(BatchDefinitionFrm& window) override;
};

}  // namespace zeljob
