// A job line's own srun options (its slurm_arguments): split like tool options, and refused
// where the split could hand srun anything but options.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zeljob {

// The options of `text` (none for a blank one); nothing, with `fault` saying why, when a double
// quote is left open, an item is "--" (srun's options would end there) or the first item is no
// option (srun would take it for the program to run).
std::optional<std::vector<std::string>> ReadSlurmArguments(const std::string& text,
                                                           std::string& fault);

}  // namespace zeljob
