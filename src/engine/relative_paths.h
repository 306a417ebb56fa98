// Paths of a job that a run takes relative to the folder it is started in: how messages name such
// a path with that folder, and whether a job's report and log paths depend on where it is run.
#pragma once

#include <string>
#include <vector>

namespace zeljob {

// The folder the program runs in now, which a run started now takes relative paths in; empty
// when it cannot be told.
std::string CurrentFolder();

// A path text (its blanks trimmed) that does not start at the root.
bool IsRelativePath(const std::string& text);

// The path as the job gives it, and for a relative one the folder it is taken in:
// "out/demo/log (in /home/ops)". An absolute or blank path, or an unknown folder: the text alone.
std::string PathWithFolder(const std::string& text, const std::string& folder);

// The relative ones among `paths` when a run from `run_folder` takes them elsewhere than in the
// folder of `job_file` (a job file not yet saved has no folder: nothing); empty when none.
std::vector<std::string> PathsTakenElsewhere(const std::vector<std::string>& paths,
                                             const std::string& job_file,
                                             const std::string& run_folder);

}  // namespace zeljob
