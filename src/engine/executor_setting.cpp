#include "engine/executor_setting.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "engine/slurm_executor.h"
#include "engine/submission_places.h"
#include "util/number_text.h"

namespace zeljob {
namespace {

bool ParseKind(const std::string& text, ExecutorKind& kind) {
  if (text == "local") {
    kind = ExecutorKind::kLocal;
    return true;
  }
  if (text == "slurm") {
    kind = ExecutorKind::kSlurm;
    return true;
  }
  return false;
}

// Seconds from 0 to kMaxStatusFileGrace, as decimal text or as a DWORD ("&h" and hex digits).
std::optional<int> ReadGrace(const std::string& text) {
  std::optional<std::uint64_t> value;
  if (text.starts_with("&h")) {
    value = std::stoull(text.substr(2), nullptr, 16);  // the registry reader's own digits
  } else {
    value = ParseDigits(text);
  }
  if (!value || *value > static_cast<std::uint64_t>(kMaxStatusFileGrace)) return std::nullopt;
  return static_cast<int>(*value);
}

}  // namespace

bool ReadExecutorSetting(const RegistrySnapshot& registry, ExecutorSetting& setting,
                         std::string& reason) {
  setting = ExecutorSetting{};
  setting.srun_arguments = registry.ReadValue(HKEY_LOCAL_MACHINE_KEY, kClusterKey, "SrunArguments");
  setting.tools_folder = registry.UtilsPath();
  const std::string grace =
      registry.ReadValue(HKEY_LOCAL_MACHINE_KEY, kClusterKey, "StatusFileGrace");
  if (!grace.empty()) {
    const std::optional<int> seconds = ReadGrace(grace);
    if (!seconds) {
      reason = "the value \"" + grace + "\" of the registry value HKEY_LOCAL_MACHINE\\" +
               kClusterKey + "\\StatusFileGrace is not a whole number of seconds from 0 to " +
               std::to_string(kMaxStatusFileGrace);
      return false;
    }
    setting.status_file_grace = *seconds;
  }
  const std::optional<std::int32_t> max_submitted = ParseMaxSubmitted(
      registry.ReadValue(HKEY_LOCAL_MACHINE_KEY, kClusterKey, kMaxSubmittedValue), reason);
  if (!max_submitted) {
    reason = "the registry value HKEY_LOCAL_MACHINE\\" + std::string(kClusterKey) + "\\" +
             kMaxSubmittedValue + ": " + reason;
    return false;
  }
  setting.max_submitted = *max_submitted;
  const char* env = std::getenv(kExecutorEnv);
  std::string value;
  std::string source;
  if (env != nullptr && *env != '\0') {
    value = env;
    source = std::string("the environment variable ") + kExecutorEnv;
  } else {
    value = registry.ReadValue(HKEY_LOCAL_MACHINE_KEY, kClusterKey, "Executor");
    source = std::string("the registry value HKEY_LOCAL_MACHINE\\") + kClusterKey + "\\Executor";
    if (value.empty()) return true;  // key or value missing: local
  }
  if (ParseKind(value, setting.kind)) return true;
  reason = "the executor \"" + value + "\" of " + source + " is neither \"local\" nor \"slurm\"";
  return false;
}

std::unique_ptr<Executor> MakeExecutor(const ExecutorSetting& setting, const std::string& run_id,
                                       const std::string& run_folder) {
  if (setting.kind == ExecutorKind::kSlurm)
    return std::make_unique<SlurmExecutor>(setting, run_id, run_folder);
  return std::make_unique<LocalExecutor>();
}

}  // namespace zeljob
