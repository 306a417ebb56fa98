/*
 * Looks up how many slots a pool has in the registry and takes or gives back one of them for a
 * line through SlotLocks. The line itself carries the state between the calls: pool_slot is
 * negative while it holds nothing. TryTake and Release both derive the slot file's stem from the
 * line's pool name, so that name must not change while a slot is held.
 */
#include "engine/run_pools.h"

#include <cctype>

#include "platform/registry_number.h"
#include "util/number_text.h"

namespace zeljob {
namespace {

constexpr std::size_t kMaxPoolName = 64;

// Pool names become file names: a small alphabet keeps them clear of paths and hidden files.
bool IsPoolName(std::string_view name) {
  // The empty test comes first because front() on an empty view is undefined.
  if (name.empty() || name.size() > kMaxPoolName || name.front() == '.') return false;
  for (char c : name) {
    // isalnum is undefined for a negative char, which a byte above 127 is where char is signed.
    const auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '_' && c != '-' && c != '.') return false;
  }
  return true;
}

// The registry matches names in any letter case; so do the slot files.
std::string FileStem(std::string_view pool) {
  // "ERP" and "erp" both give "erp", so lines that spell a pool differently share its slots.
  std::string stem(pool);
  for (char& c : stem) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return stem;
}

}  // namespace

std::optional<int> PoolSlotCount(const RegistrySnapshot& registry, std::string_view pool,
                                 std::string& reason) {
  const std::string key = std::string("HKEY_LOCAL_MACHINE\\") + kPoolsKey;
  // Checked before the registry is read; TryTake also relies on it to keep an unfit name from
  // reaching FileStem.
  if (!IsPoolName(pool)) {
    reason = "the pool name \"" + std::string(pool) +
             "\" may hold only letters, digits, \"_\", \"-\" and \".\" (at most 64, not "
             "starting with \".\")";
    return std::nullopt;
  }
  const std::string value =
      registry.ReadValue(HKEY_LOCAL_MACHINE_KEY, kPoolsKey, std::string(pool));
  // A missing value and an empty one are told alike, as a pool not named.
  if (value.empty()) {
    reason = "the pool " + std::string(pool) + " is not named in the registry (" + key + ")";
    return std::nullopt;
  }
  const std::optional<std::int64_t> slots = RegistryWholeNumber(value, 1, kMaxPoolSlots);
  if (!slots) {
    reason = "the pool " + std::string(pool) + " has \"" + value + "\" slots in the registry (" +
             key + "), not a whole number from 1 to " + std::to_string(kMaxPoolSlots);
    return std::nullopt;
  }
  // The cast loses nothing, since the range check leaves 1 to kMaxPoolSlots.
  return static_cast<int>(*slots);
}

std::string PoolFinding(const RegistrySnapshot& registry, std::string_view pool) {
  const std::string_view name = TrimBlanks(pool);
  std::string why;
  // The name is tested after trimming, so a pool of blanks counts as none and gives no finding.
  if (name.empty() || PoolSlotCount(registry, name, why)) return {};
  return why + ": the line fails to start";
}

// The registry is kept by reference and must outlive this object.
RunPools::RunPools(const RegistrySnapshot& registry, std::string folder)
    : registry_(registry), locks_(std::move(folder)) {}

SlotLocks::Take RunPools::TryTake(LineRun& line, std::string& reason) {
  const std::optional<int> slots = PoolSlotCount(registry_, line.spec.pool, reason);
  if (!slots) return SlotLocks::Take::kRefused;
  return locks_.TryTake(FileStem(line.spec.pool), *slots, line.pool_slot, reason);
}

void RunPools::Release(LineRun& line) {
  // Together with the reset below, this makes a second Release of the same line do nothing.
  if (line.pool_slot < 0) return;
  locks_.Release(FileStem(line.spec.pool), line.pool_slot);
  line.pool_slot = -1;
}

std::string RunPools::WaitText(const LineRun& line) {
  std::string unused;
  // A pool without a usable count shows as 0 slots, its reason dropped, because this text just
  // describes the wait.
  const int slots = PoolSlotCount(registry_, line.spec.pool, unused).value_or(0);
  const int in_use = locks_.InUse(FileStem(line.spec.pool), slots);
  return "waits for pool " + line.spec.pool + " (" + std::to_string(in_use) + " of " +
         std::to_string(slots) + " in use)";
}

}  // namespace zeljob
