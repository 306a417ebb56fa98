/*
 * Carries secret values from the store into a program's arguments. ReadLineSecrets must succeed
 * first; WithSecrets and SecretArgumentsEntry then work from the LineSecrets it filled, without
 * going back to the store.
 */
#include "engine/line_secrets.h"

#include <algorithm>

#include "model/secret_reference.h"
#include "platform/secret_store.h"

namespace zeljob {

bool ReadLineSecrets(const std::vector<std::string>& arguments, LineSecrets& secrets,
                     std::string& reason) {
  secrets = {};
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::vector<std::string> names = SecretNamesIn(arguments[i]);
    if (names.empty()) continue;
    // Counted from 1 and added once per argument, even when it names several secrets or one that
    // was read before.
    secrets.positions.push_back(i + 1);
    for (const std::string& name : names) {
      const bool known = std::any_of(secrets.values.begin(), secrets.values.end(),
                                     [&](const auto& known) { return known.first == name; });
      // A name used in several arguments is read once, so all of them get the same value.
      if (known) continue;
      std::string value;
      if (!ReadSecret(name, value, reason)) {
        // Drops the values already read, so a failed start keeps no partial set.
        secrets = {};
        return false;
      }
      secrets.values.emplace_back(name, std::move(value));
    }
  }
  return true;
}

std::vector<std::string> WithSecrets(const std::vector<std::string>& arguments,
                                     const LineSecrets& secrets) {
  const auto value_of = [&](const std::string& name) {
    for (const auto& [known, value] : secrets.values)
      if (known == name) return value;
    // A name that was not read gets its placeholder text back instead of an empty value.
    return SecretPlaceholder(name);
  };
  std::vector<std::string> out;
  out.reserve(arguments.size());
  for (const std::string& argument : arguments) out.push_back(ReplaceSecrets(argument, value_of));
  return out;
}

std::string SecretArgumentsEntry(const LineSecrets& secrets) {
  std::string entry = std::string(kSecretArgumentsVariable) + "=";
  for (std::size_t i = 0; i < secrets.positions.size(); ++i)
    entry += (i == 0 ? "" : ",") + std::to_string(secrets.positions[i]);
  return entry;
}

}  // namespace zeljob
