// Slots of named pools shared by every run on this machine: each slot is a file in one folder,
// taken by an open file description lock, so that the kernel frees it when its holder dies.
// Closing a slot file is what tells the others (inotify): a holder closes its file when it
// gives the slot back, while the files tried in vain stay open until the end.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace zeljob {

inline constexpr const char* kPoolFolderEnv = "ZELJOB_POOL_FOLDER";

// The folder of the slot files: ZELJOB_POOL_FOLDER when set, /run/zeljob for root, else
// "zeljob" in the user's runtime folder ($XDG_RUNTIME_DIR, else /run/user/<uid>).
std::string PoolFolder();

class SlotLocks {
 public:
  explicit SlotLocks(std::string folder);
  ~SlotLocks();
  SlotLocks(const SlotLocks&) = delete;
  SlotLocks& operator=(const SlotLocks&) = delete;

  enum class Take { kTaken, kFull, kRefused };
  // A free one of the `slots` slots of `pool` (a file name stem), its number in `slot`.
  // kRefused with the reason when the folder or a slot file cannot be made or is not to be
  // trusted (a link, another user's, writable by others).
  Take TryTake(const std::string& pool, int slots, int& slot, std::string& reason);
  void Release(const std::string& pool, int slot);
  // How many of the pool's slots are taken now, by this holder or any other.
  int InUse(const std::string& pool, int slots);

  // Readable after a slot file of the folder was closed; -1 before the first TryTake.
  int WakeDescriptor() const { return inotify_fd_; }
  void DrainWakes();

 private:
  bool Ready(std::string& reason);
  int OpenSlot(const std::string& pool, int slot, std::string& reason);

  std::string folder_;
  bool ready_ = false;
  int inotify_fd_ = -1;
  struct Slot {
    int fd = -1;
    bool held = false;
  };
  std::map<std::string, std::vector<Slot>> pools_;
};

}  // namespace zeljob
