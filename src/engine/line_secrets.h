// A line's secrets at its start: the values of the secrets its argv names, read as the user who
// runs the job, and the argv with them in place. Only the started program's argv ever holds a
// value; a secret that cannot be read makes the start fail with a reason that names it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zeljob {

struct LineSecrets {
  std::vector<std::pair<std::string, std::string>> values;  // name, value
  std::vector<std::size_t> positions;                       // arguments (from 1) that name a secret
  bool Any() const { return !positions.empty(); }
};

// Reads every secret that `arguments` name; false with the first failure's reason.
bool ReadLineSecrets(const std::vector<std::string>& arguments, LineSecrets& secrets,
                     std::string& reason);

// `arguments` with every placeholder replaced by its value.
std::vector<std::string> WithSecrets(const std::vector<std::string>& arguments,
                                     const LineSecrets& secrets);

// "ZELJOB_SECRET_ARGUMENTS=2,5".
std::string SecretArgumentsEntry(const LineSecrets& secrets);

}  // namespace zeljob
