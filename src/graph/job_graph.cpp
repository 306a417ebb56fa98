#include "graph/job_graph.h"

#include <algorithm>
#include <utility>

namespace zeljob {
namespace {

constexpr std::int32_t kNoNode = -1;

// The lines a run knows by number: the first row of each number.
class NodeByNumber {
 public:
  void Add(std::int16_t number, std::int32_t node) {
    std::int32_t& slot = slots_[static_cast<std::size_t>(number + 32768)];
    if (slot == kNoNode) slot = node;
  }
  std::int32_t Find(std::int16_t number) const {
    return slots_[static_cast<std::size_t>(number + 32768)];
  }

 private:
  std::vector<std::int32_t> slots_ = std::vector<std::int32_t>(65536, kNoNode);
};

// Edges that order the waves: every wait but an active line's wait on an inactive one, which a
// run passes over and so must not move the active line away from its wave.
bool OrdersWaves(const JobGraph& g, const JobGraphEdge& e) {
  return e.kind == JobGraphEdgeKind::kWait && (g.nodes[e.from].active || !g.nodes[e.to].active);
}

// Strongly connected components (Tarjan, without recursion: a chain of 32767 waits must not
// exhaust the stack); a node in a component of two or more, or waiting on itself, is in a cycle.
void MarkCycles(JobGraph& g, const std::vector<std::vector<std::int32_t>>& out) {
  const std::size_t n = g.nodes.size();
  std::vector<std::int32_t> index(n, -1), low(n, 0);
  std::vector<char> on_stack(n, 0);
  std::vector<std::int32_t> stack;
  std::vector<std::pair<std::int32_t, std::size_t>> call;  // node, next out-edge position
  std::int32_t next_index = 0;
  for (std::size_t root = 0; root < n; ++root) {
    if (index[root] >= 0) continue;
    call.emplace_back(static_cast<std::int32_t>(root), 0);
    index[root] = low[root] = next_index++;
    stack.push_back(static_cast<std::int32_t>(root));
    on_stack[root] = 1;
    while (!call.empty()) {
      auto& [v, pos] = call.back();
      if (pos < out[v].size()) {
        const std::int32_t w = g.edges[out[v][pos++]].to;
        if (index[w] < 0) {
          index[w] = low[w] = next_index++;
          stack.push_back(w);
          on_stack[w] = 1;
          call.emplace_back(w, 0);
        } else if (on_stack[w]) {
          low[v] = std::min(low[v], index[w]);
        }
        continue;
      }
      const std::int32_t done = v;
      call.pop_back();
      if (!call.empty()) low[call.back().first] = std::min(low[call.back().first], low[done]);
      if (low[done] != index[done]) continue;
      std::vector<std::int32_t> component;
      std::int32_t w;
      do {
        w = stack.back();
        stack.pop_back();
        on_stack[w] = 0;
        component.push_back(w);
      } while (w != done);
      if (component.size() > 1)
        for (std::int32_t c : component) g.nodes[c].in_cycle = true;
    }
  }
  for (const JobGraphEdge& e : g.edges)
    if (OrdersWaves(g, e) && e.from == e.to) g.nodes[e.from].in_cycle = true;
}

// A depth-first walk in row order marks each wait that closes a cycle; without those the waits
// form an order, and each node's wave is the longest chain of waits that leads to it.
void CountWaves(JobGraph& g, const std::vector<std::vector<std::int32_t>>& out) {
  const std::size_t n = g.nodes.size();
  std::vector<char> state(n, 0);  // 0 not seen, 1 on the walk, 2 done
  std::vector<std::int32_t> finished;
  finished.reserve(n);
  std::vector<std::pair<std::int32_t, std::size_t>> walk;
  for (std::size_t root = 0; root < n; ++root) {
    if (state[root] != 0) continue;
    walk.emplace_back(static_cast<std::int32_t>(root), 0);
    state[root] = 1;
    while (!walk.empty()) {
      auto& [v, pos] = walk.back();
      if (pos < out[v].size()) {
        JobGraphEdge& e = g.edges[out[v][pos++]];
        if (state[e.to] == 1) {
          e.breaks_cycle = true;
          g.has_cycle = true;
        } else if (state[e.to] == 0) {
          state[e.to] = 1;
          walk.emplace_back(e.to, 0);
        }
        continue;
      }
      state[v] = 2;
      finished.push_back(v);
      walk.pop_back();
    }
  }
  // Reverse finishing order is an order of the remaining waits.
  g.wave.assign(n, 0);
  for (auto it = finished.rbegin(); it != finished.rend(); ++it)
    for (std::int32_t ei : out[*it]) {
      const JobGraphEdge& e = g.edges[ei];
      if (!e.breaks_cycle) g.wave[e.to] = std::max(g.wave[e.to], g.wave[*it] + 1);
    }
  g.wave_count = 0;
  for (std::int32_t w : g.wave) g.wave_count = std::max(g.wave_count, w + 1);
}

}  // namespace

JobGraph BuildJobGraph(const JobSpec& spec) {
  JobGraph g;
  g.nodes.reserve(spec.lines.size());
  NodeByNumber by_number;
  for (const JobLineSpec& line : spec.lines) {
    JobGraphNode node;
    node.row = line.row;
    node.number = line.number;
    node.number_text = line.number_text;
    node.description = line.description;
    node.type = line.type_name;
    node.active = line.active;
    if (node.number) by_number.Add(*node.number, static_cast<std::int32_t>(g.nodes.size()));
    g.nodes.push_back(std::move(node));
  }
  constexpr std::pair<JobLineList, JobGraphEdgeKind> kLists[] = {
      {JobLineList::kWait, JobGraphEdgeKind::kWait},
      {JobLineList::kSkipOnError, JobGraphEdgeKind::kSkipOnError},
      {JobLineList::kSkipOnSuccess, JobGraphEdgeKind::kSkipOnSuccess},
      {JobLineList::kRepeatOnError, JobGraphEdgeKind::kRepeatOnError},
      {JobLineList::kRepeatOnSuccess, JobGraphEdgeKind::kRepeatOnSuccess},
  };
  std::vector<std::int32_t> named;
  for (std::size_t n = 0; n < spec.lines.size(); ++n) {
    const auto self = static_cast<std::int32_t>(n);
    for (const auto& [list, kind] : kLists) {
      named.clear();
      for (std::int16_t number : spec.lines[n].List(list)) {
        const std::int32_t other = by_number.Find(number);
        // A line named twice gets one arrow.
        if (other != kNoNode && std::find(named.begin(), named.end(), other) == named.end())
          named.push_back(other);
      }
      for (std::int32_t other : named) {
        JobGraphEdge e;
        e.kind = kind;
        e.from = kind == JobGraphEdgeKind::kWait ? other : self;
        e.to = kind == JobGraphEdgeKind::kWait ? self : other;
        e.in_effect = g.nodes[e.from].active && g.nodes[e.to].active;
        g.edges.push_back(e);
      }
    }
  }
  std::vector<std::vector<std::int32_t>> out(g.nodes.size());
  for (std::size_t i = 0; i < g.edges.size(); ++i)
    if (OrdersWaves(g, g.edges[i])) out[g.edges[i].from].push_back(static_cast<std::int32_t>(i));
  MarkCycles(g, out);
  CountWaves(g, out);
  return g;
}

}  // namespace zeljob
