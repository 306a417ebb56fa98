// Where a run's report or folder really is: a path the job gave relative is taken from the
// folder the run was started in (the program's working folder then), not from wherever a
// window or a desktop opener happens to look.
#pragma once

#include <string>

namespace zeljob {

// `path` as an absolute, lexically normal path: as it is when absolute, else below
// `working_folder`; empty stays empty.
std::string RunPath(const std::string& path, const std::string& working_folder);

// The program's working folder now, or empty when it cannot be had (it was removed).
std::string CurrentWorkingFolder();

}  // namespace zeljob
