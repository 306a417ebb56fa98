/*
 * Reads the CPUs of the surrounding Slurm allocation from the environment, works out how many job
 * lines fit on them, and prepares the environment for an srun that is to leave the allocation.
 * CurrentSlurmAllocation fills the struct through ParseCpusPerNode or, failing that, a single
 * node's count, and LinesAtOnce then divides each node's CPUs by what one line needs. That need
 * can come from srun arguments by way of CpusPerTaskOf. Text that is no valid count gives an empty
 * optional rather than an error, so callers choose their own fallback. No state is kept between
 * calls.
 */
#include "engine/slurm_allocation.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

extern char** environ;

namespace zeljob {
namespace {

// The variables sbatch and salloc give the programs of an allocation (their manuals' output
// environment), srun's way of knowing it is inside one and, for many of them, its defaults.
constexpr std::string_view kAllocationVariables[] = {"SLURM_ARRAY_JOB_ID",
                                                     "SLURM_ARRAY_TASK_COUNT",
                                                     "SLURM_ARRAY_TASK_ID",
                                                     "SLURM_ARRAY_TASK_MAX",
                                                     "SLURM_ARRAY_TASK_MIN",
                                                     "SLURM_ARRAY_TASK_STEP",
                                                     "SLURM_CLUSTER_NAME",
                                                     "SLURM_CONTAINER",
                                                     "SLURM_CPUS_ON_NODE",
                                                     "SLURM_CPUS_PER_GPU",
                                                     "SLURM_CPUS_PER_TASK",
                                                     "SLURM_DIST_PLANESIZE",
                                                     "SLURM_DISTRIBUTION",
                                                     "SLURM_EXPORT_ENV",
                                                     "SLURM_GPU_BIND",
                                                     "SLURM_GPU_FREQ",
                                                     "SLURM_GPUS",
                                                     "SLURM_GPUS_ON_NODE",
                                                     "SLURM_GPUS_PER_NODE",
                                                     "SLURM_GPUS_PER_SOCKET",
                                                     "SLURM_GPUS_PER_TASK",
                                                     "SLURM_GTIDS",
                                                     "SLURM_HET_SIZE",
                                                     "SLURM_JOB_ACCOUNT",
                                                     "SLURM_JOB_CPUS_PER_NODE",
                                                     "SLURM_JOB_DEPENDENCY",
                                                     "SLURM_JOB_GPUS",
                                                     "SLURM_JOB_ID",
                                                     "SLURM_JOB_NAME",
                                                     "SLURM_JOB_NODELIST",
                                                     "SLURM_JOB_NUM_NODES",
                                                     "SLURM_JOB_PARTITION",
                                                     "SLURM_JOB_QOS",
                                                     "SLURM_JOB_RESERVATION",
                                                     "SLURM_JOBID",
                                                     "SLURM_LOCALID",
                                                     "SLURM_MEM_BIND",
                                                     "SLURM_MEM_BIND_LIST",
                                                     "SLURM_MEM_BIND_PREFER",
                                                     "SLURM_MEM_BIND_SORT",
                                                     "SLURM_MEM_BIND_TYPE",
                                                     "SLURM_MEM_BIND_VERBOSE",
                                                     "SLURM_MEM_PER_CPU",
                                                     "SLURM_MEM_PER_GPU",
                                                     "SLURM_MEM_PER_NODE",
                                                     "SLURM_NNODES",
                                                     "SLURM_NODE_ALIASES",
                                                     "SLURM_NODEID",
                                                     "SLURM_NODELIST",
                                                     "SLURM_NPROCS",
                                                     "SLURM_NTASKS",
                                                     "SLURM_NTASKS_PER_CORE",
                                                     "SLURM_NTASKS_PER_GPU",
                                                     "SLURM_NTASKS_PER_NODE",
                                                     "SLURM_NTASKS_PER_SOCKET",
                                                     "SLURM_OVERCOMMIT",
                                                     "SLURM_PRIO_PROCESS",
                                                     "SLURM_PROCID",
                                                     "SLURM_PROFILE",
                                                     "SLURM_RESTART_COUNT",
                                                     "SLURM_SHARDS_ON_NODE",
                                                     "SLURM_SUBMIT_DIR",
                                                     "SLURM_SUBMIT_HOST",
                                                     "SLURM_TASK_PID",
                                                     "SLURM_TASKS_PER_NODE",
                                                     "SLURM_THREADS_PER_CORE",
                                                     "SLURM_TOPOLOGY_ADDR",
                                                     "SLURM_TOPOLOGY_ADDR_PATTERN"};

// A step's own (the program itself started by srun) go too.
bool IsAllocationVariable(std::string_view name) {
  // The prefix takes whatever a step sets under it, while the table is compared by whole names;
  // SLURM_CONF, for one, matches neither and stays in the environment.
  if (name.starts_with("SLURM_STEP_") || name == "SLURM_STEPID") return true;
  return std::find(std::begin(kAllocationVariables), std::end(kAllocationVariables), name) !=
         std::end(kAllocationVariables);
}

// The whole text has to be a decimal int of at least 1. "8" gives 8; an empty text, "8x", " 8",
// "+8", "0", "-3" and a number too large for an int give nothing. The comparison of `end` with the
// end of the text is what refuses trailing characters.
std::optional<int> PositiveNumber(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

// An unset variable and one set to nothing both come back empty, so callers test only for empty.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

std::optional<std::int32_t> SlurmAllocation::LinesAtOnce(int cpus_per_line) const {
  // Besides unknown CPUs this refuses a count below 1, which would otherwise divide by zero in the
  // loop.
  if (node_cpus.empty() || cpus_per_line < 1) return std::nullopt;
  std::int64_t lines = 0;
  // Divided node by node, since CPUs left over on two nodes cannot be joined for one line: nodes
  // of 4, 4 and 2 CPUs with 3 per line give 1 + 1 + 0 = 2 lines, although 10 / 3 would give 3.
  for (int cpus : node_cpus) lines += cpus / cpus_per_line;
  // The sum is 64 bits wide and is clamped before it is narrowed. A line that needs 8 CPUs on
  // nodes of 4 sums to 0 and still gives 1, so a caller that uses this as its limit can start
  // something.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(lines, 1, 32767));
}

SlurmAllocation CurrentSlurmAllocation() {
  SlurmAllocation allocation;
  allocation.job_id = Env("SLURM_JOB_ID");
  if (allocation.job_id.empty()) allocation.job_id = Env("SLURM_JOBID");
  // The per-node list is tried first because it describes all nodes of the allocation. When it is
  // unset or malformed, control falls through to the single count below.
  if (const std::string per_node = Env("SLURM_JOB_CPUS_PER_NODE"); !per_node.empty()) {
    if (std::optional<std::vector<int>> cpus = ParseCpusPerNode(per_node)) {
      allocation.node_cpus = std::move(*cpus);
      allocation.cpus_source = "SLURM_JOB_CPUS_PER_NODE " + per_node;
      return allocation;
    }
  }
  if (const std::string on_node = Env("SLURM_CPUS_ON_NODE"); !on_node.empty()) {
    if (std::optional<int> cpus = PositiveNumber(on_node)) {
      // This variable tells of one node only, so the list gets one element and further nodes of
      // the allocation are not counted.
      allocation.node_cpus = {*cpus};
      allocation.cpus_source = "SLURM_CPUS_ON_NODE " + on_node;
    }
  }
  // Without a usable variable node_cpus and cpus_source stay empty, and LinesAtOnce then returns
  // nothing; job_id may be set all the same.
  return allocation;
}

// Takes one comma-separated item per round. "4(x2),2" first gives count 4 with repeat 2, then
// count 2, so the result is 4, 4, 2. One bad item rejects the whole text, as no partial list is
// returned.
std::optional<std::vector<int>> ParseCpusPerNode(std::string_view text) {
  std::vector<int> cpus;
  while (true) {
    const std::size_t comma = text.find(',');
    // Without a comma the position is npos and substr takes all that is left, which makes this the
    // last item.
    std::string_view item = text.substr(0, comma);
    int repeat = 1;
    if (const std::size_t open = item.find('('); open != std::string_view::npos) {
      // "4(x2)": four CPUs on each of two nodes.
      if (!item.ends_with(")") || item.substr(open + 1, 1) != "x") return std::nullopt;
      // The digits lie between "(x" and ")". In "4(x2)" the bracket is at 1 and the size is 5, so
      // one character is taken from position 3. The test above ensures at least three characters
      // from the bracket on, so the length cannot wrap below zero; "4(x)" gives an empty text and
      // is refused.
      const std::optional<int> times =
          PositiveNumber(item.substr(open + 2, item.size() - open - 3));
      // Bounds what a single item can add to the vector: 100000 nodes pass, 100001 make the text
      // malformed.
      if (!times || *times > 100000) return std::nullopt;
      repeat = *times;
      item = item.substr(0, open);
    }
    // An item without a number before its bracket, such as "(x2)", is empty by now and fails here,
    // as does the empty item after a trailing comma.
    const std::optional<int> count = PositiveNumber(item);
    if (!count) return std::nullopt;
    cpus.insert(cpus.end(), static_cast<std::size_t>(repeat), *count);
    if (comma == std::string_view::npos) return cpus;
    text.remove_prefix(comma + 1);
  }
}

// Later options override earlier ones, as the loop runs on after a match. The executor passes the
// setting's arguments before the line's own, so the line's count wins, and it takes 1 when nothing
// comes back.
std::optional<int> CpusPerTaskOf(const std::vector<std::string>& srun_arguments) {
  std::optional<int> cpus;
  for (std::size_t i = 0; i < srun_arguments.size(); ++i) {
    const std::string& a = srun_arguments[i];
    if (a == "--") break;  // what follows is a program's
    std::optional<std::string_view> value;
    // In this form the count is the next argument, which is then stepped over so that it is not
    // examined as an option. As the very last argument the option has no value and changes
    // nothing.
    const bool separate = a == "-c" || a == "--cpus-per-task";
    if (separate && i + 1 < srun_arguments.size())
      value = srun_arguments[++i];
    else if (a.starts_with("--cpus-per-task="))
      value = std::string_view(a).substr(16);
    else if (a.starts_with("-c") && a.size() > 2 && a[1] == 'c')
      value = std::string_view(a).substr(2);
    // An invalid count also replaces an earlier valid one: "-c 2 --cpus-per-task=x" ends with
    // nothing, not with 2.
    if (value) cpus = PositiveNumber(*value);
  }
  return cpus;
}

// Kept entries stay in their order. The executor calls this before it appends the line's own
// entries, so a SLURM_ variable among those still reaches srun.
std::vector<std::string> WithoutAllocationVariables(const std::vector<std::string>& environment) {
  std::vector<std::string> kept;
  for (const std::string& entry : environment) {
    // Only the part before the first "=" is compared, so a value that mentions such a name does no
    // harm; an entry without "=" counts as a name in full.
    if (!IsAllocationVariable(std::string_view(entry).substr(0, entry.find('='))))
      kept.push_back(entry);
  }
  return kept;
}

}  // namespace zeljob
