// zeljob-secret-exec PROGRAM [ARGUMENT...]: runs on a cluster node as a job line's step. It
// puts each "${secret:NAME}" of the arguments in place from the step's environment
// (ZELJOB_SECRET_VALUE_<name in hex>), removes those variables and executes PROGRAM, so that a
// secret's value is in no command line that the cluster records, only in the program's argv.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/secret_reference.h"

extern char** environ;

namespace {

constexpr const char* kName = "zeljob-secret-exec";

int Fail(const std::string& text) {
  std::fprintf(stderr, "%s: error: %s\n", kName, text.c_str());
  return 127;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Fail("usage: zeljob-secret-exec PROGRAM [ARGUMENT...]");
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string missing;
  for (std::size_t i = 1; i < args.size(); ++i) {
    args[i] = zeljob::ReplaceSecrets(args[i], [&](const std::string& name) {
      const char* value = std::getenv(zeljob::SecretVariable(name).c_str());
      if (value == nullptr && missing.empty()) missing = name;
      return value == nullptr ? std::string() : std::string(value);
    });
  }
  if (!missing.empty()) return Fail("the secret \"" + missing + "\" was not handed to the step");
  // The values leave the environment: the program gets them in its argv only.
  std::vector<std::string> names;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (std::strncmp(*entry, zeljob::kSecretVariablePrefix,
                     std::strlen(zeljob::kSecretVariablePrefix)) == 0)
      names.emplace_back(*entry, std::strcspn(*entry, "="));
  for (const std::string& name : names) ::unsetenv(name.c_str());
  std::vector<char*> exec_argv;
  for (std::string& a : args) exec_argv.push_back(a.data());
  exec_argv.push_back(nullptr);
  ::execv(exec_argv[0], exec_argv.data());
  return Fail("execve(): " + args[0] + ": " + std::strerror(errno));
}
