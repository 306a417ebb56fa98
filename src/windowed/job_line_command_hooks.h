// The job line commands and the launcher command that the window's menus, toolbar and grid
// call. This base does nothing; the window runs the job line dialog's (job_line_dialog_hooks.h)
// unless a test puts others in.
#pragma once

namespace zeljob {

class BatchDefinitionFrm;

class JobLineCommandHooks {
 public:
  virtual ~JobLineCommandHooks() = default;
  virtual void AddBline(BatchDefinitionFrm& /*window*/) {}
  virtual void ChangeBline(BatchDefinitionFrm& /*window*/) {}
  virtual void DeleteBline(BatchDefinitionFrm& /*window*/) {}
  virtual void MakeBatch(BatchDefinitionFrm& /*window*/) {}
};

}  // namespace zeljob
