// The environment a child starts with: this program's own as it was when the object was made,
// with a few variables of the caller's set for each child (one array, rebuilt in place, so a
// start costs a copy of pointers and the new texts).
#pragma once

#include <string>
#include <vector>

namespace zeljob {

class ChildEnvironment {
 public:
  // `names`: the variables every child gets a value of its own for; this program's values of
  // them are left out.
  explicit ChildEnvironment(std::vector<std::string> names);
  ChildEnvironment(const ChildEnvironment&) = delete;
  ChildEnvironment& operator=(const ChildEnvironment&) = delete;

  // The envp for a child: the base, then NAME=value for each name in order. Valid until the
  // next call.
  char* const* With(const std::vector<std::string>& values);

 private:
  std::vector<std::string> names_;
  std::vector<std::string> base_;  // NAME=value texts, copied: setenv may change environ
  std::vector<std::string> own_;
  std::vector<char*> envp_;
};

}  // namespace zeljob
