// How the picture of a job looks, shared by the SVG writer and the editor's graph window: the
// colour and stroke of each kind of arrow, and of active, inactive and cycle boxes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "graph/job_graph.h"

namespace zeljob {

struct GraphStroke {
  std::string_view name;    // the legend's text, also the SVG class
  std::string_view colour;  // "#rrggbb"
  bool dashed = false;
  double width = 1.4;
};

inline constexpr GraphStroke kWaitStroke{"waits for", "#37474f", false, 1.4};
inline constexpr GraphStroke kIdleWaitStroke{"wait of an inactive line", "#b0b0b0", false, 1.2};
inline constexpr GraphStroke kCycleStroke{"wait that closes a cycle", "#e0115f", false, 2.6};
inline constexpr GraphStroke kSkipOnErrorStroke{"skip on error", "#d32f2f", true, 1.4};
inline constexpr GraphStroke kSkipOnSuccessStroke{"skip on success", "#ef6c00", true, 1.4};
inline constexpr GraphStroke kRepeatOnErrorStroke{"repeat on error", "#7b1fa2", true, 1.4};
inline constexpr GraphStroke kRepeatOnSuccessStroke{"repeat on success", "#2e7d32", true, 1.4};

inline constexpr std::string_view kActiveFill = "#e3edfb";
inline constexpr std::string_view kActiveBorder = "#3b6fb6";
inline constexpr std::string_view kActiveText = "#102a43";
inline constexpr std::string_view kInactiveFill = "#efefef";
inline constexpr std::string_view kInactiveBorder = "#b5b5b5";
inline constexpr std::string_view kInactiveText = "#9a9a9a";
inline constexpr std::string_view kCycleBorder = "#e0115f";

// The legend, in its order.
inline constexpr GraphStroke kLegendStrokes[] = {
    kWaitStroke,          kCycleStroke,         kIdleWaitStroke,       kSkipOnErrorStroke,
    kSkipOnSuccessStroke, kRepeatOnErrorStroke, kRepeatOnSuccessStroke};

inline const GraphStroke& StrokeOf(const JobGraphEdge& e) {
  switch (e.kind) {
    case JobGraphEdgeKind::kWait:
      return e.breaks_cycle ? kCycleStroke : e.in_effect ? kWaitStroke : kIdleWaitStroke;
    case JobGraphEdgeKind::kSkipOnError:
      return kSkipOnErrorStroke;
    case JobGraphEdgeKind::kSkipOnSuccess:
      return kSkipOnSuccessStroke;
    case JobGraphEdgeKind::kRepeatOnError:
      return kRepeatOnErrorStroke;
    case JobGraphEdgeKind::kRepeatOnSuccess:
      return kRepeatOnSuccessStroke;
  }
  return kWaitStroke;
}

// `text` as valid UTF-8 without control characters (bytes that are no UTF-8 become U+FFFD);
// with max_chars above 0 cut after that many characters, "…" at the cut.
std::string CleanGraphText(std::string_view text, std::size_t max_chars = 0);

// The texts of a box: the number and type on its first line, the description on its second,
// each cut to what the box holds (whole UTF-8 characters, "…" at the cut).
std::string BoxTitleText(const JobGraphNode& node);
std::string BoxDescriptionText(const JobGraphNode& node);

}  // namespace zeljob
