// The order a job's waits give its lines, as a graph of line indexes: the cycles that keep lines
// from ever starting, and the waves in which the others can start.
#pragma once

#include <cstdint>
#include <vector>

namespace zeljob {

// waits[n] names the lines that line n waits for (indexes into waits, repeats allowed).

// Every cycle of waits: each set of lines that wait for each other, and each line that waits for
// itself, in index order within a set; the sets ordered by their first line. Linear in lines
// and waits.
std::vector<std::vector<std::int32_t>> WaitCycles(
    const std::vector<std::vector<std::int32_t>>& waits);

// Wave k (from 0): the lines whose waits are all in earlier waves, in index order. Lines on a
// cycle, or waiting for one, are in no wave. Linear in lines and waits.
std::vector<std::vector<std::int32_t>> Waves(const std::vector<std::vector<std::int32_t>>& waits);

}  // namespace zeljob
