/*
 * Turns a graph and its finished layout into SVG text, with the Append helpers all adding to the
 * one string they are handed. JobGraphSvg sets the order: size and arrowhead markers first, then
 * the background, wave captions, arrows, boxes and legend. SVG paints later elements over earlier
 * ones, so boxes cover arrows that run beneath them. Routes and boxes are matched to edges and
 * nodes by index alone, so the layout must come from the same graph. Texts from the job go through
 * AppendXmlText; fixed texts and numbers are appended directly.
 */
#include "graph/job_graph_svg.h"

#include <algorithm>
#include <cstdio>

#include "graph/job_graph_legend.h"
#include "graph/job_graph_style.h"

namespace zeljob {
namespace {

void AppendNumber(std::string& out, double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  out += buf;
}

void AppendPoint(std::string& out, const GraphPoint& p) {
  AppendNumber(out, p.x);
  out += ',';
  AppendNumber(out, p.y);
}

// The marker id of a stroke: its colour without '#', one arrowhead per colour.
std::string MarkerId(const GraphStroke& s) {
  return "head" + std::string(s.colour.substr(1));
}

// The point at 9 of the head's 10 units sits on the path's end, so the tip reaches about 1 px past
// it. With userSpaceOnUse the head stays 9 px large whatever the stroke's width, 1.2 or 2.6.
void AppendMarker(std::string& out, const GraphStroke& s) {
  out += "<marker id=\"" + MarkerId(s) +
         "\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" markerWidth=\"9\" markerHeight=\"9\" "
         "markerUnits=\"userSpaceOnUse\" orient=\"auto\"><path d=\"M0,0 L10,5 L0,10 z\" fill=\"";
  out += s.colour;
  out += "\"/></marker>\n";
}

void AppendStrokeAttributes(std::string& out, const GraphStroke& s) {
  out += " stroke=\"";
  out += s.colour;
  out += "\" stroke-width=\"";
  AppendNumber(out, s.width);
  out += '"';
  if (s.dashed) out += " stroke-dasharray=\"6,4\"";
  out += " marker-end=\"url(#" + MarkerId(s) + ")\"";
}

void AppendBox(std::string& out, const JobGraphNode& node, const GraphBox& b) {
  out += "<g class=\"line";
  out += node.active ? " active" : " inactive";
  if (node.in_cycle) out += " cycle";
  out += "\" id=\"row" + std::to_string(node.row) + "\" data-row=\"" + std::to_string(node.row) +
         "\"><title>";
  AppendXmlText(out, node.number_text);
  if (!node.active) out += " (inactive)";
  if (node.in_cycle) out += " (in a cycle of waits)";
  out += ": ";
  AppendXmlText(out, node.description);
  out += " [";
  AppendXmlText(out, node.type);
  out += "]</title><rect x=\"";
  AppendNumber(out, b.x);
  out += "\" y=\"";
  AppendNumber(out, b.y);
  out += "\" width=\"";
  AppendNumber(out, b.width);
  out += "\" height=\"";
  AppendNumber(out, b.height);
  out += "\" rx=\"5\" fill=\"";
  out += node.active ? kActiveFill : kInactiveFill;
  out += "\" stroke=\"";
  // A cycle wins over the active state for the border only: an inactive line in a cycle keeps its
  // grey fill and text.
  out += node.in_cycle ? kCycleBorder : node.active ? kActiveBorder : kInactiveBorder;
  out += node.in_cycle ? "\" stroke-width=\"2.6\"/>" : "\" stroke-width=\"1.2\"/>";
  const std::string_view colour = node.active ? kActiveText : kInactiveText;
  out += "<text x=\"";
  AppendNumber(out, b.x + 8);
  out += "\" y=\"";
  AppendNumber(out, b.y + 18);
  out += "\" font-weight=\"bold\" fill=\"";
  out += colour;
  out += "\">";
  AppendXmlText(out, BoxTitleText(node));
  out += "</text><text x=\"";
  AppendNumber(out, b.x + 8);
  out += "\" y=\"";
  AppendNumber(out, b.y + 36);
  out += "\" fill=\"";
  out += colour;
  out += "\">";
  AppendXmlText(out, BoxDescriptionText(node));
  out += "</text></g>\n";
}

void AppendLegend(std::string& out, double top, const GraphLegendPlaces& places) {
  // The middle of the 40 px strip: below a layout 300 px high the samples centre on y 320.
  const double y = top + kGraphLegendHeight / 2;
  for (std::size_t i = 0; i < std::size(kLegendStrokes); ++i) {
    const GraphStroke& s = kLegendStrokes[i];
    const double x = places.stroke_left[i];
    out += "<path d=\"M";
    AppendPoint(out, {x, y});
    out += " L";
    // The 34 here and the 42 below must agree with the 52 that PlaceGraphLegend adds per stroke,
    // or texts run into the next sample.
    AppendPoint(out, {x + 34, y});
    out += "\" fill=\"none\"";
    AppendStrokeAttributes(out, s);
    out += "/><text x=\"";
    AppendNumber(out, x + 42);
    out += "\" y=\"";
    AppendNumber(out, y + 4);
    out += "\">";
    out += s.name;
    out += "</text>\n";
  }
  const double x = places.box_left;
  out += "<rect x=\"";
  AppendNumber(out, x);
  out += "\" y=\"";
  AppendNumber(out, y - 8);
  out += "\" width=\"28\" height=\"16\" rx=\"3\" fill=\"";
  out += kInactiveFill;
  out += "\" stroke=\"";
  out += kInactiveBorder;
  out += "\"/><text x=\"";
  AppendNumber(out, x + 36);
  out += "\" y=\"";
  AppendNumber(out, y + 4);
  out += "\">";
  out += kInactiveLegendText;
  out += "</text>\n";
}

}  // namespace

void AppendXmlText(std::string& out, std::string_view text, std::size_t max_chars) {
  // Cutting comes before escaping, so max_chars counts an ampersand as one character and no entity
  // is split at the cut.
  for (char c : CleanGraphText(text, max_chars)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

std::string JobGraphSvg(const JobGraph& graph, const JobGraphLayout& layout) {
  std::string out;
  out.reserve(1024 + graph.nodes.size() * 600 + graph.edges.size() * 200);
  const GraphLegendPlaces legend = PlaceGraphLegend(EstimatedLegendTextWidth);
  const double width = GraphPictureWidth(layout.width, legend);
  // The legend gets its own strip below the layout, so layout.height is also the legend's top.
  const double height = layout.height + kGraphLegendHeight;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" ";
  out += "width=\"";
  AppendNumber(out, width);
  out += "\" height=\"";
  AppendNumber(out, height);
  out += "\" viewBox=\"0 0 ";
  AppendNumber(out, width);
  out += ' ';
  AppendNumber(out, height);
  out += "\" font-family=\"sans-serif\" font-size=\"12\">\n<defs>\n";
  // StrokeOf returns only strokes that are also in kLegendStrokes, so each arrow finds its marker
  // among these.
  for (const GraphStroke& s : kLegendStrokes) AppendMarker(out, s);
  out += "</defs>\n<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  for (std::size_t w = 0; w < layout.wave_left.size(); ++w) {
    out += "<text class=\"wave\" x=\"";
    AppendNumber(out, layout.wave_left[w]);
    out += "\" y=\"18\" fill=\"#555555\">Wave " + std::to_string(w + 1) + "</text>\n";
  }
  out += "<g class=\"arrows\" fill=\"none\">\n";
  for (std::size_t i = 0; i < graph.edges.size() && i < layout.routes.size(); ++i) {
    const auto& route = layout.routes[i];
    if (route.empty()) continue;
    out += "<path d=\"M";
    AppendPoint(out, route[0]);
    // A route holds 1 + 3n points: with 7, k takes 1 and 4, giving two segments after a single C,
    // which SVG lets cover several. A route of fewer than four points yields just the move to its
    // start.
    for (std::size_t k = 1; k + 2 < route.size(); k += 3) {
      out += k == 1 ? " C" : " ";
      AppendPoint(out, route[k]);
      out += ' ';
      AppendPoint(out, route[k + 1]);
      out += ' ';
      AppendPoint(out, route[k + 2]);
    }
    out += '"';
    AppendStrokeAttributes(out, StrokeOf(graph.edges[i]));
    out += "/>\n";
  }
  out += "</g>\n";
  for (std::size_t n = 0; n < graph.nodes.size() && n < layout.boxes.size(); ++n)
    AppendBox(out, graph.nodes[n], layout.boxes[n]);
  AppendLegend(out, layout.height, legend);
  out += "</svg>\n";
  return out;
}

}  // namespace zeljob
