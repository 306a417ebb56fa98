// Where a named secret's value comes from: the service manager's credentials folder
// ($CREDENTIALS_DIRECTORY, a unit's LoadCredential=), then the user's secrets folder. As tools
// refuse password files that others could read, a file or folder of another user, or one that
// group or others may use, is refused with the reason. Reasons never hold a value.
#pragma once

#include <string>

namespace zeljob {

// "/etc/zeljob/secrets" for root, else "$XDG_CONFIG_HOME/zeljob/secrets" (with
// "$HOME/.config" where XDG_CONFIG_HOME is not an absolute path).
std::string UserSecretsFolder();

// The value of the secret `name` (IsSecretName): the file's text without a final line break.
// False with a reason that names the secret and, where one was found, its file.
bool ReadSecret(const std::string& name, std::string& value, std::string& reason);

// Writes `value` as the secret `name` of the user's secrets folder (made with mode 0700 where
// it is missing), the file with mode 0600, replacing one of the same name at once. `path` is
// the file written. False with a reason.
bool WriteSecret(const std::string& name, const std::string& value, std::string& path,
                 std::string& reason);

// True when the user's secrets folder already holds `name`.
bool UserSecretExists(const std::string& name);

}  // namespace zeljob
