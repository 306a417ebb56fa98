#include "model/job_plan.h"

#include <algorithm>

namespace zeljob {

std::vector<std::vector<std::int32_t>> WaitCycles(
    const std::vector<std::vector<std::int32_t>>& waits) {
  // Tarjan's strongly connected components, without recursion: a chain of 32767 waits would
  // otherwise go that deep.
  const auto count = static_cast<std::int32_t>(waits.size());
  std::vector<std::int32_t> index(waits.size(), -1), low(waits.size(), 0);
  std::vector<char> on_stack(waits.size(), 0);
  std::vector<std::int32_t> stack;
  struct Frame {
    std::int32_t node;
    std::size_t next;
  };
  std::vector<Frame> frames;
  std::vector<std::vector<std::int32_t>> cycles;
  std::int32_t counter = 0;
  for (std::int32_t root = 0; root < count; ++root) {
    if (index[root] >= 0) continue;
    frames.push_back({root, 0});
    index[root] = low[root] = counter++;
    stack.push_back(root);
    on_stack[root] = 1;
    while (!frames.empty()) {
      Frame& f = frames.back();
      const std::vector<std::int32_t>& out = waits[static_cast<std::size_t>(f.node)];
      if (f.next < out.size()) {
        const std::int32_t to = out[f.next++];
        if (index[to] < 0) {
          index[to] = low[to] = counter++;
          stack.push_back(to);
          on_stack[to] = 1;
          frames.push_back({to, 0});
        } else if (on_stack[to]) {
          low[f.node] = std::min(low[f.node], index[to]);
        }
        continue;
      }
      const std::int32_t node = f.node;
      frames.pop_back();
      if (!frames.empty()) low[frames.back().node] = std::min(low[frames.back().node], low[node]);
      if (low[node] != index[node]) continue;
      std::vector<std::int32_t> set;
      std::int32_t member = -1;
      do {
        member = stack.back();
        stack.pop_back();
        on_stack[member] = 0;
        set.push_back(member);
      } while (member != node);
      const std::vector<std::int32_t>& own = waits[static_cast<std::size_t>(node)];
      if (set.size() > 1 || std::find(own.begin(), own.end(), node) != own.end()) {
        std::sort(set.begin(), set.end());
        cycles.push_back(std::move(set));
      }
    }
  }
  std::sort(cycles.begin(), cycles.end(),
            [](const auto& a, const auto& b) { return a.front() < b.front(); });
  return cycles;
}

std::vector<std::vector<std::int32_t>> Waves(const std::vector<std::vector<std::int32_t>>& waits) {
  // The followers of each line in one flat array, and how many waits each line has left.
  const std::size_t count = waits.size();
  std::vector<std::int32_t> left(count, 0);
  std::vector<std::size_t> first(count + 1, 0);
  for (std::size_t n = 0; n < count; ++n) {
    left[n] = static_cast<std::int32_t>(waits[n].size());
    for (std::int32_t before : waits[n]) ++first[static_cast<std::size_t>(before) + 1];
  }
  for (std::size_t n = 0; n < count; ++n) first[n + 1] += first[n];
  std::vector<std::int32_t> followers(first[count]);
  std::vector<std::size_t> fill(first.begin(), first.end() - 1);
  for (std::size_t n = 0; n < count; ++n) {
    for (std::int32_t before : waits[n])
      followers[fill[static_cast<std::size_t>(before)]++] = static_cast<std::int32_t>(n);
  }
  std::vector<std::vector<std::int32_t>> waves;
  std::vector<std::int32_t> wave;
  for (std::size_t n = 0; n < count; ++n) {
    if (left[n] == 0) wave.push_back(static_cast<std::int32_t>(n));
  }
  while (!wave.empty()) {
    std::vector<std::int32_t> next;
    for (std::int32_t n : wave) {
      const auto from = first[static_cast<std::size_t>(n)];
      const auto to = first[static_cast<std::size_t>(n) + 1];
      for (std::size_t i = from; i < to; ++i) {
        if (--left[static_cast<std::size_t>(followers[i])] == 0) next.push_back(followers[i]);
      }
    }
    std::sort(next.begin(), next.end());
    waves.push_back(std::move(wave));
    wave = std::move(next);
  }
  return waves;
}

}  // namespace zeljob
