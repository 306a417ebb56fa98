#include "editor/keep_as_secret.h"

#include "model/secret_reference.h"
#include "platform/message_box.h"
#include "platform/secret_store.h"

namespace zeljob {
namespace {

constexpr const char* kTitle = "Keep as Secret";

void Tell(const std::string& prompt, MsgIcon icon, const std::string& detail = {}) {
  Message m;
  m.prompt = prompt;
  m.title = kTitle;
  m.icon = icon;
  m.detail = detail;
  ShowMessage(m);
}

// The name the user gives, asked again after one that breaks the rule; nothing on cancel.
std::optional<std::string> AskName() {
  std::string initial = "password";
  for (;;) {
    const std::optional<std::string> name =
        AskText({kTitle, "Name of the secret (letters, digits, _, - and .):", initial});
    if (!name) return std::nullopt;
    if (IsSecretName(*name)) return name;
    Tell("\"" + *name + "\" is no secret name: use letters, digits, _, - and . only.",
         MsgIcon::Exclamation);
    initial = *name;
  }
}

}  // namespace

std::string OptionsWithSecret(const std::string& options, const ClearPassword& password,
                              const std::string& name) {
  return options.substr(0, password.offset) + SecretPlaceholder(name) +
         options.substr(password.offset + password.length);
}

std::optional<std::string> KeepAsSecret(const std::string& type, const std::string& options,
                                        const std::optional<ClearPassword>& selected) {
  const std::optional<ClearPassword> password =
      selected && !selected->value.empty() ? selected : FindClearPassword(type, options);
  if (!password) {
    Tell(
        "The options hold no password in the clear. Select the password in the options, then "
        "choose Keep as Secret again.",
        MsgIcon::Information);
    return std::nullopt;
  }
  const std::optional<std::string> name = AskName();
  if (!name) return std::nullopt;
  if (UserSecretExists(*name)) {
    Message m;
    m.prompt = "A secret named \"" + *name + "\" exists already in " + UserSecretsFolder() +
               ". Replace its value ?";
    m.title = kTitle;
    m.buttons = MsgButtons::YesNo;
    m.icon = MsgIcon::Question;
    m.default_answer = MsgAnswer::No;
    if (ShowMessage(m) != MsgAnswer::Yes) return std::nullopt;
  }
  std::string path, reason;
  if (!WriteSecret(*name, password->value, path, reason)) {
    Tell("The secret \"" + *name + "\" cannot be written.", MsgIcon::Critical, reason);
    return std::nullopt;
  }
  return OptionsWithSecret(options, *password, *name);
}

}  // namespace zeljob
