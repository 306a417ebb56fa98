// What the program shares with its Graphviz module (the dot layout, which alone links Graphviz):
// one entry function that hands out this table, so that only a layout that asks for dot maps
// Graphviz's libraries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graph/job_graph.h"
#include "graph/job_graph_layout.h"

namespace zeljob {

// Raised whenever the table below changes, so that a module of another build is refused.
inline constexpr std::uint32_t kGraphvizInterfaceVersion = 1;
inline constexpr const char* kGraphvizEntryName = "zeljob_graphviz_interface";

struct GraphvizInterface {
  std::uint32_t interface_version;
  const char* program_version;  // the project version the module was built as
  // The sizes of the structures handed over, as the module was built: a change of either that
  // came without a new interface version still refuses the module.
  std::size_t graph_size;
  std::size_t layout_size;
  // The dot layout of `graph` into `layout`; false when Graphviz could not lay it out.
  bool (*lay_out)(const JobGraph& graph, JobGraphLayout& layout);
};

// The type of the module's entry function, found by kGraphvizEntryName.
using GraphvizEntry = const GraphvizInterface* (*)();

}  // namespace zeljob
