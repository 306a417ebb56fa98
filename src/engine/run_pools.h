// The pools a run's lines take slots of: each pool's slot count from the registry, the line's
// slot while it runs, and the text that says why a line waits. A database does not care which
// job a connection comes from, so the slots are counted across every run on this machine.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/line_run.h"
#include "platform/registry.h"
#include "platform/slot_locks.h"

namespace zeljob {

inline constexpr const char* kPoolsKey = "SOFTWARE\\ZelJob\\Pools";
inline constexpr int kMaxPoolSlots = 1000;

// The slots of `pool` as the registry gives them ("ERP"="2", or a DWORD); nothing, with the
// reason, for a name that cannot be a pool, a pool the registry does not name, or a value
// that is no whole number from 1 to kMaxPoolSlots.
std::optional<int> PoolSlotCount(const RegistrySnapshot& registry, std::string_view pool,
                                 std::string& reason);

// What `--check` says of a line naming `pool` (blanks around it ignored): empty for none or a pool
// the registry gives slots, else why the line fails to start. The job line dialog says the same.
std::string PoolFinding(const RegistrySnapshot& registry, std::string_view pool);

class RunPools {
 public:
  RunPools(const RegistrySnapshot& registry, std::string folder);

  // kTaken: the line holds a slot now; kFull: every slot is in use; kRefused: the line cannot
  // run at all (an unknown pool, a slot file not to be trusted), why in `reason`.
  SlotLocks::Take TryTake(LineRun& line, std::string& reason);
  // Gives the line's slot back, if it holds one.
  void Release(LineRun& line);
  // "waits for pool ERP (2 of 2 in use)".
  std::string WaitText(const LineRun& line);

  int WakeDescriptor() const { return locks_.WakeDescriptor(); }
  void DrainWakes() { locks_.DrainWakes(); }

 private:
  const RegistrySnapshot& registry_;
  SlotLocks locks_;
};

}  // namespace zeljob
