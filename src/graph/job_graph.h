// The picture of a job as a graph, without any drawing: one node per job line of the table, one
// edge per wait, skip and repeat rule between lines, with the cycles of waits found and marked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/typed_job.h"

namespace zeljob {

enum class JobGraphEdgeKind {
  kWait,
  kSkipOnError,
  kSkipOnSuccess,
  kRepeatOnError,
  kRepeatOnSuccess
};

struct JobGraphNode {
  std::int32_t row = 0;                // the line's row in the table
  std::optional<std::int16_t> number;  // nothing when column 0 holds no job line number
  std::string number_text;             // column 0 as it stands
  std::string description;
  std::string type;
  bool active = false;
  // Waits on lines that wait on it in turn (or on itself): such a line can never start.
  bool in_cycle = false;
};

struct JobGraphEdge {
  std::int32_t from = 0;  // node index; for a wait the line waited for, else the rule's line
  std::int32_t to = 0;    // node index; for a wait the waiting line, else the line named
  JobGraphEdgeKind kind = JobGraphEdgeKind::kWait;
  // A wait a run keeps to: both lines active. Waits on or of an inactive line are passed over.
  bool in_effect = true;
  // A wait left out when the waves are counted, so that a cycle of waits still has an order.
  bool breaks_cycle = false;
};

struct JobGraph {
  std::vector<JobGraphNode> nodes;  // in row order
  std::vector<JobGraphEdge> edges;  // per node in row order: waits, then the rules' lines
  // The wave of every node: 0 for a line that waits for nothing, else one more than the highest
  // wave of the lines it waits for (without the cycle-breaking waits). An active line's wave
  // counts active lines only, as a run starts them; an inactive line stands right of all it
  // waits for.
  std::vector<std::int32_t> wave;
  std::int32_t wave_count = 0;
  bool has_cycle = false;
};

// The graph of every line of the typed job, by the numbers a run reads. A list item that names no
// line is left out, as a run passes it over; an item naming a number that two lines carry names
// the first of them.
JobGraph BuildJobGraph(const JobSpec& spec);

}  // namespace zeljob
