#include "platform/child_environment.h"

#include <algorithm>
#include <string_view>

extern char** environ;

namespace zeljob {

ChildEnvironment::ChildEnvironment(std::vector<std::string> names) : names_(std::move(names)) {
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    if (std::find(names_.begin(), names_.end(), name) == names_.end()) base_.emplace_back(entry);
  }
  own_.resize(names_.size());
}

char* const* ChildEnvironment::With(const std::vector<std::string>& values) {
  envp_.clear();
  envp_.reserve(base_.size() + names_.size() + 1);
  for (std::string& entry : base_) envp_.push_back(entry.data());
  for (std::size_t i = 0; i < names_.size() && i < values.size(); ++i) {
    own_[i] = names_[i] + "=" + values[i];
    envp_.push_back(own_[i].data());
  }
  envp_.push_back(nullptr);
  return envp_.data();
}

}  // namespace zeljob
