// The job line commands and the launcher command that the window's menus, toolbar and grid
// call; the default does nothing until the job line dialog plugs its commands in.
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
