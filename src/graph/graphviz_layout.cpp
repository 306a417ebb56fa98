// The dot layout of Graphviz: the waves are its ranks (one rank per wave, left to right), the
// waits that order them its constrained edges; skip and repeat rules and the waits that close a
// cycle are routed without moving a box. Graphviz measures nothing here: boxes have fixed sizes
// and no labels, the writer draws the texts. Built as a module of its own, which alone links
// Graphviz, and exporting its entry alone.
#include <graphviz/gvc.h>

#include <cstdio>
#include <string>

#include "graph/graphviz_interface.h"
#include "graph/job_graph_layout.h"

namespace zeljob {
namespace {

// Graphviz's warnings would go to standard error, which `--graph` leaves to its own messages.
int SwallowGraphvizMessage(char*) {
  return 0;
}

char* Text(const std::string& s) {
  return const_cast<char*>(s.c_str());
}

bool LayOutWithDot(const JobGraph& g, JobGraphLayout& layout) {
  agseterr(AGMAX);
  agseterrf(SwallowGraphvizMessage);
  GVC_t* gvc = gvContext();
  if (gvc == nullptr) return false;
  Agraph_t* graph = agopen(Text("job"), Agdirected, nullptr);
  const std::string inches_w = std::to_string(kGraphBoxWidth / 72.0);
  const std::string inches_h = std::to_string(kGraphBoxHeight / 72.0);
  agattr(graph, AGRAPH, Text("rankdir"), Text("LR"));
  agattr(graph, AGRAPH, Text("nodesep"), Text("0.25"));
  agattr(graph, AGRAPH, Text("ranksep"), Text("1.0"));
  agattr(graph, AGNODE, Text("shape"), Text("box"));
  agattr(graph, AGNODE, Text("fixedsize"), Text("true"));
  agattr(graph, AGNODE, Text("label"), Text(""));
  agattr(graph, AGNODE, Text("width"), Text(inches_w));
  agattr(graph, AGNODE, Text("height"), Text(inches_h));
  Agsym_t* constraint = agattr(graph, AGEDGE, Text("constraint"), Text("true"));

  std::vector<Agnode_t*> nodes(g.nodes.size());
  std::vector<Agraph_t*> ranks(static_cast<std::size_t>(g.wave_count), nullptr);
  for (std::size_t n = 0; n < g.nodes.size(); ++n) {
    const std::size_t w = static_cast<std::size_t>(g.wave[n]);
    if (ranks[w] == nullptr) {
      ranks[w] = agsubg(graph, Text("wave" + std::to_string(w)), 1);
      agsafeset(ranks[w], Text("rank"), Text("same"), Text(""));
    }
    nodes[n] = agnode(ranks[w], Text("n" + std::to_string(n)), 1);
  }
  std::vector<Agedge_t*> edges(g.edges.size());
  for (std::size_t i = 0; i < g.edges.size(); ++i) {
    const JobGraphEdge& e = g.edges[i];
    edges[i] = agedge(graph, nodes[static_cast<std::size_t>(e.from)],
                      nodes[static_cast<std::size_t>(e.to)], Text("e" + std::to_string(i)), 1);
    const bool orders =
        e.kind == JobGraphEdgeKind::kWait && !e.breaks_cycle &&
        g.wave[static_cast<std::size_t>(e.from)] < g.wave[static_cast<std::size_t>(e.to)];
    if (!orders) agxset(edges[i], constraint, Text("false"));
  }
  const bool laid_out = gvLayout(gvc, graph, "dot") == 0;
  if (laid_out) {
    layout = JobGraphLayout{};
    layout.engine = GraphLayoutEngine::kGraphviz;
    const boxf bb = GD_bb(graph);
    const auto flip = [&](pointf p) { return GraphPoint{p.x, bb.UR.y - p.y}; };
    layout.boxes.resize(g.nodes.size());
    for (std::size_t n = 0; n < g.nodes.size(); ++n) {
      const GraphPoint c = flip(ND_coord(nodes[n]));
      layout.boxes[n] = {c.x - kGraphBoxWidth / 2, c.y - kGraphBoxHeight / 2, kGraphBoxWidth,
                         kGraphBoxHeight};
    }
    layout.routes.resize(g.edges.size());
    for (std::size_t i = 0; i < g.edges.size(); ++i) {
      const splines* spl = ED_spl(edges[i]);
      std::vector<GraphPoint>& route = layout.routes[i];
      if (spl == nullptr || spl->size == 0 || spl->list[0].size < 4) {
        route = RouteBetween(layout.boxes[static_cast<std::size_t>(g.edges[i].from)],
                             layout.boxes[static_cast<std::size_t>(g.edges[i].to)]);
        continue;
      }
      const bezier& bz = spl->list[0];
      if (bz.sflag) {
        const GraphPoint s = flip(bz.sp), first = flip(bz.list[0]);
        route.insert(route.end(), {s, s, first});
      }
      for (int k = 0; k < bz.size; ++k) route.push_back(flip(bz.list[k]));
      // The curve stops where Graphviz's arrowhead would begin; the writer draws its own head.
      if (bz.eflag) {
        const GraphPoint last = route.back(), tip = flip(bz.ep);
        route.insert(route.end(), {last, tip, tip});
      }
    }
    layout.wave_left.assign(static_cast<std::size_t>(g.wave_count), 0);
    std::vector<bool> seen(layout.wave_left.size(), false);
    for (std::size_t n = 0; n < g.nodes.size(); ++n) {
      const std::size_t w = static_cast<std::size_t>(g.wave[n]);
      if (!seen[w] || layout.boxes[n].x < layout.wave_left[w])
        layout.wave_left[w] = layout.boxes[n].x;
      seen[w] = true;
    }
    FitLayout(layout, 24, 28);
    gvFreeLayout(gvc, graph);
  }
  agclose(graph);
  gvFreeContext(gvc);
  return laid_out;
}

constexpr GraphvizInterface kInterface{kGraphvizInterfaceVersion, ZELJOB_VERSION, sizeof(JobGraph),
                                       sizeof(JobGraphLayout), LayOutWithDot};

}  // namespace
}  // namespace zeljob

extern "C" __attribute__((visibility("default"))) const zeljob::GraphvizInterface*
zeljob_graphviz_interface() {
  return &zeljob::kInterface;
}
