// The picture of a job as an SVG document: the boxes of its lines in their waves, the arrows of
// its waits and rules, the wave captions and a legend. The text is valid UTF-8 and well-formed
// XML whatever the job's texts hold.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "graph/job_graph.h"
#include "graph/job_graph_layout.h"

namespace zeljob {

std::string JobGraphSvg(const JobGraph& graph, const JobGraphLayout& layout);

// The height the legend adds below the layout.
inline constexpr double kGraphLegendHeight = 40;

// `text` as XML character data, also fit for an attribute in double quotes: cleaned as
// CleanGraphText does, markup characters escaped.
void AppendXmlText(std::string& out, std::string_view text, std::size_t max_chars = 0);

}  // namespace zeljob
