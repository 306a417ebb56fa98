// The Slurm allocation this program runs in (sbatch or salloc set SLURM_JOB_ID): its CPUs per
// node, how many job lines of a given CPU count it holds at once, and the environment srun gets
// when a line is to be a Slurm job of its own rather than a step of that allocation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeljob {

struct SlurmAllocation {
  std::string job_id;          // empty: the program runs in no allocation
  std::vector<int> node_cpus;  // the CPUs it has on each of its nodes; empty when not told
  std::string cpus_source;     // the variable they were read from, with its value

  // Lines of `cpus_per_line` CPUs each that fit at once (a step stays on one node); at least
  // 1; nothing when the allocation's CPUs are not known.
  std::optional<std::int32_t> LinesAtOnce(int cpus_per_line) const;
};

// From this program's environment: SLURM_JOB_ID (else SLURM_JOBID), the CPUs from
// SLURM_JOB_CPUS_PER_NODE, else SLURM_CPUS_ON_NODE.
SlurmAllocation CurrentSlurmAllocation();

// SLURM_JOB_CPUS_PER_NODE's form, "4(x2),2": the CPUs of each node; nothing when malformed.
std::optional<std::vector<int>> ParseCpusPerNode(std::string_view text);

// The CPUs per task that srun arguments ask for (the last -c or --cpus-per-task); nothing when
// they name none or no valid count.
std::optional<int> CpusPerTaskOf(const std::vector<std::string>& srun_arguments);

// `environment` ("NAME=value" each) without the variables that sbatch or salloc set for their
// allocation: with them srun would start a step of that allocation, sized by its options,
// instead of a job of its own.
std::vector<std::string> WithoutAllocationVariables(const std::vector<std::string>& environment);

}  // namespace zeljob
