// The graph of a job and both of its layouts: waves, cycles, inactive lines, and every box right
// of every line it waits for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/job_graph.h"
#include "graph/job_graph_layout.h"
#include "model/typed_job.h"
#include "support/engine_test_support.h"

namespace zeljob {
namespace {

using test::LineOf;
using test::LineSpec;
using test::With;

// The table and the spec end with this call while the graph lives on, so a JobGraph must not refer
// into either of them.
JobGraph Graph(const std::vector<LineSpec>& lines) {
  const JobLineTable table = test::MakeTable(lines);
  return BuildJobGraph(BuildJobSpec(table, table.JobLineCount()));
}

// The waves of the nodes in row order.
std::vector<int> Waves(const JobGraph& g) {
  return {g.wave.begin(), g.wave.end()};
}

// `waves` has one entry per row, in row order. `name` becomes part of the test's name, so it must
// be unique and made of letters, digits or underscores.
struct WaveCase {
  const char* name;
  std::vector<LineSpec> lines;
  std::vector<int> waves;
  bool cycle;
};

class WavesOf : public ::testing::TestWithParam<WaveCase> {};

TEST_P(WavesOf, Job) {
  const JobGraph g = Graph(GetParam().lines);
  EXPECT_EQ(Waves(g), GetParam().waves);
  EXPECT_EQ(g.has_cycle, GetParam().cycle);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, WavesOf,
    ::testing::Values(
        WaveCase{"Chain",
                 {LineOf("10"), With(LineOf("20"), &LineSpec::wait, "10"),
                  With(LineOf("30"), &LineSpec::wait, "20")},
                 {0, 1, 2},
                 false},
        // Rows out of order: the waves follow the waits, not the rows.
        WaveCase{"FileOrder",
                 {With(LineOf("30"), &LineSpec::wait, "20"), LineOf("10"),
                  With(LineOf("20"), &LineSpec::wait, "10")},
                 {2, 0, 1},
                 false},
        WaveCase{
            "Diamond",
            {LineOf("1"), With(LineOf("2"), &LineSpec::wait, "1"),
             With(LineOf("3"), &LineSpec::wait, "1"), With(LineOf("4"), &LineSpec::wait, " 2 , 3 "),
             With(LineOf("5"), &LineSpec::wait, "1,4")},
            {0, 1, 1, 2, 3},
            false},
        // A run passes over a number that names no line, and an inactive line.
        WaveCase{"MissingAndInactive",
                 {LineOf("10"), With(LineOf("20"), &LineSpec::active, "false"),
                  With(LineOf("30"), &LineSpec::wait, "20,99"),
                  With(With(LineOf("40"), &LineSpec::wait, "10"), &LineSpec::active, "false")},
                 {0, 0, 0, 1},
                 false},
        // Skip and repeat rules never order the waves.
        WaveCase{"RulesOnly",
                 {With(With(LineOf("10"), &LineSpec::skip_on_error, "20"),
                       &LineSpec::repeat_on_success, "20"),
                  With(LineOf("20"), &LineSpec::repeat_on_error, "10")},
                 {0, 0},
                 false},
        WaveCase{
            "TwoCycle",
            {With(LineOf("10"), &LineSpec::wait, "20"), With(LineOf("20"), &LineSpec::wait, "10")},
            {0, 1},
            true},
        WaveCase{
            "SelfWait",
            {With(LineOf("10"), &LineSpec::wait, "10"), With(LineOf("20"), &LineSpec::wait, "10")},
            {0, 1},
            true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JobGraph, CycleMarksItsLinesAndBreaksOneWait) {
  const JobGraph g =
      Graph({LineOf("10"), With(LineOf("20"), &LineSpec::wait, "10,40"),
             With(LineOf("30"), &LineSpec::wait, "20"), With(LineOf("40"), &LineSpec::wait, "30"),
             With(LineOf("50"), &LineSpec::wait, "40")});
  std::vector<bool> in_cycle;
  for (const JobGraphNode& n : g.nodes) in_cycle.push_back(n.in_cycle);
  EXPECT_EQ(in_cycle, (std::vector<bool>{false, true, true, true, false}));
  int breaking = 0;
  for (const JobGraphEdge& e : g.edges) breaking += e.breaks_cycle ? 1 : 0;
  EXPECT_EQ(breaking, 1);
  EXPECT_EQ(g.edges.size(), 5u);  // every wait is still drawn
}

// An edge names rows, counted from 0, not line numbers. A wait runs from the line waited for to
// the line that waits; a skip or repeat rule runs from the line that holds it to the line it
// names.
TEST(JobGraph, EdgesOfRulesAndInactiveLines) {
  const JobGraph g =
      Graph({With(With(LineOf("10"), &LineSpec::skip_on_success, "20,20"),
                  &LineSpec::repeat_on_error, "30"),
             With(With(LineOf("20"), &LineSpec::wait, "10"), &LineSpec::active, "false"),
             With(With(LineOf("30"), &LineSpec::wait, "20"), &LineSpec::skip_on_error, "10"),
             With(LineOf("30"), &LineSpec::description, "second row of a number")});
  // Must stop the test on another count, since the loop below uses the edge's index to read
  // `expected`, which has five entries.
  ASSERT_EQ(g.edges.size(), 5u);
  struct Expect {
    std::int32_t from, to;
    JobGraphEdgeKind kind;
    bool in_effect;
  };
  const Expect expected[] = {
      {0, 1, JobGraphEdgeKind::kSkipOnSuccess, false},  // named twice, one arrow
      {0, 2, JobGraphEdgeKind::kRepeatOnError, true},   // the first row of number 30
      {0, 1, JobGraphEdgeKind::kWait, false},          {1, 2, JobGraphEdgeKind::kWait, false},
      {2, 0, JobGraphEdgeKind::kSkipOnError, true},
  };
  for (std::size_t i = 0; i < g.edges.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g.edges[i].from, expected[i].from);
    EXPECT_EQ(g.edges[i].to, expected[i].to);
    EXPECT_EQ(g.edges[i].kind, expected[i].kind);
    EXPECT_EQ(g.edges[i].in_effect, expected[i].in_effect);
  }
  EXPECT_TRUE(g.nodes[0].active);
  EXPECT_FALSE(g.nodes[1].active);
}

// Both layouts on jobs of several shapes: a box for every line and a route for every arrow,
// every box of a wait right of the line it waits for, the boxes apart, all inside the picture.
class Layout : public ::testing::TestWithParam<GraphLayoutEngine> {};

// Builds `lines` numbered lines plus one extra, in a fixed pattern, so a failure can be repeated.
std::vector<LineSpec> MixedJob(int lines) {
  std::vector<LineSpec> job;
  for (int i = 1; i <= lines; ++i) {
    LineSpec l = LineOf(std::to_string(i * 10));
    if (i > 1) l.wait = std::to_string((i / 2) * 10);
    // A second wait across the tree. For i = 6 it names 30 again, so the job also holds a doubled
    // number.
    if (i % 3 == 0 && i > 3) l.wait += "," + std::to_string((i - 3) * 10);
    if (i % 7 == 0) l.active = "false";
    if (i % 5 == 0) l.skip_on_error = std::to_string(((i + 2) % lines + 1) * 10);
    if (i % 11 == 0) l.repeat_on_success = std::to_string(i * 10);
    job.push_back(l);
  }
  job.push_back(LineOf("100000"));  // no 16-bit number: a box without arrows
  if (lines >= 3) job[2].wait += "," + std::to_string(lines * 10);  // a cycle
  return job;
}

TEST_P(Layout, WaitsPointRightAndBoxesStayApart) {
  for (int lines : {1, 2, 12, 60}) {
    SCOPED_TRACE(lines);
    const JobGraph g = Graph(MixedJob(lines));
    const JobGraphLayout layout = LayOutJobGraph(g, GetParam());
    EXPECT_EQ(layout.engine, GetParam());
    ASSERT_EQ(layout.boxes.size(), g.nodes.size());
    // The loops below use one index for edges and routes, and for nodes and boxes, so unequal
    // sizes must end the test here.
    ASSERT_EQ(layout.routes.size(), g.edges.size());
    EXPECT_EQ(layout.wave_left.size(), static_cast<std::size_t>(g.wave_count));
    for (std::size_t i = 0; i < g.edges.size(); ++i) {
      const JobGraphEdge& e = g.edges[i];
      EXPECT_GE(layout.routes[i].size(), 4u);
      // A route is a start point followed by groups of three points, as cubic curves need: 4, 7 or
      // 10 points pass, 5 do not.
      EXPECT_EQ((layout.routes[i].size() - 1) % 3, 0u);
      // Only these waits bind the positions. The wait broken in a cycle has to point back, and an
      // active line does not wait for an inactive one, so it may stand anywhere.
      const bool orders = e.kind == JobGraphEdgeKind::kWait && !e.breaks_cycle &&
                          (g.nodes[e.from].active || !g.nodes[e.to].active);
      if (!orders) continue;
      const GraphBox& a = layout.boxes[e.from];
      const GraphBox& b = layout.boxes[e.to];
      EXPECT_GE(b.x, a.x + a.width) << "line " << g.nodes[e.to].number_text
                                    << " does not stand right of " << g.nodes[e.from].number_text;
    }
    for (std::size_t n = 0; n < layout.boxes.size(); ++n) {
      const GraphBox& a = layout.boxes[n];
      EXPECT_GE(a.x, 0);
      EXPECT_GE(a.y, 0);
      EXPECT_LE(a.x + a.width, layout.width);
      EXPECT_LE(a.y + a.height, layout.height);
      for (std::size_t m = n + 1; m < layout.boxes.size(); ++m) {
        const GraphBox& b = layout.boxes[m];
        // Strict comparisons let boxes touch: one that ends at x = 100 and one that starts there
        // do not overlap.
        const bool overlap = a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
                             b.y < a.y + a.height;
        EXPECT_FALSE(overlap) << "boxes " << n << " and " << m;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, Layout,
                         ::testing::Values(GraphLayoutEngine::kGraphviz,
                                           GraphLayoutEngine::kLayered),
                         [](const auto& info) {
                           return info.param == GraphLayoutEngine::kGraphviz ? "Graphviz"
                                                                             : "Layered";
                         });

// MixedJob adds one line of its own, so the two jobs have 21 and kGraphvizMaxLines + 2 lines.
TEST(Layout, AutoChoosesByTheJobsSize) {
  EXPECT_EQ(LayOutJobGraph(Graph(MixedJob(20))).engine, GraphLayoutEngine::kGraphviz);
  EXPECT_EQ(LayOutJobGraph(Graph(MixedJob(static_cast<int>(kGraphvizMaxLines) + 1))).engine,
            GraphLayoutEngine::kLayered);
}

// A wave of many lines is folded into several columns, all right of the line they wait for
// and left of the lines that wait for them.
TEST(Layout, WideWaveFoldsIntoColumns) {
  std::vector<LineSpec> job{LineOf("1")};
  for (int i = 2; i <= 2001; ++i)
    job.push_back(With(LineOf(std::to_string(i)), &LineSpec::wait, "1"));
  job.push_back(With(LineOf("3000"), &LineSpec::wait, "2001"));
  const JobGraph g = Graph(job);
  const JobGraphLayout layout = LayOutLayered(g);
  // Starts beyond any real position, so the first box of the wave sets both ends. The loop leaves
  // out the first and the last row.
  double left = 1e300, right = 0;
  for (std::size_t n = 1; n + 1 < job.size(); ++n) {
    left = std::min(left, layout.boxes[n].x);
    right = std::max(right, layout.boxes[n].x + layout.boxes[n].width);
  }
  EXPECT_GE(left, layout.boxes[0].x + layout.boxes[0].width);
  EXPECT_LE(right, layout.boxes.back().x);
  // More than four box widths prove several columns, and the limit on the height keeps the picture
  // from becoming a narrow strip. A single column of 2000 boxes would fail here.
  EXPECT_GT(right - left, 4 * kGraphBoxWidth);
  EXPECT_LT(layout.height, layout.width * 4);
}

}  // namespace
}  // namespace zeljob
