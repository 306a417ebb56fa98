#include "repbuilder/timeline_svg.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "repbuilder/html_text.h"
#include "repbuilder/overall_result.h"
#include "repbuilder/report_span.h"
#include "util/local_time.h"

namespace zeljob::repbuilder {

namespace {

const char* OutcomeColour(Outcome o) {
  switch (o) {
    case Outcome::kOk:
      return "#2e7d32";
    case Outcome::kFailed:
      return "#c62828";
    default:
      return "#9e9e9e";
  }
}

// The first `max` characters of a UTF-8 text, with an ellipsis when it was longer.
std::string Shortened(const std::string& text, std::size_t max) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars++ == max) return text.substr(0, i) + "\xE2\x80\xA6";
  }
  return text;
}

// A tick's label; with the zone's abbreviation where the chart spans a change of clock, whose
// repeated hour would otherwise show the same labels twice.
std::string Clock(std::time_t t, bool seconds, bool zone) {
  const std::tm tm = LocalTime(t);
  char buffer[64];
  const char* format =
      seconds ? (zone ? "%H:%M:%S %Z" : "%H:%M:%S") : (zone ? "%H:%M %Z" : "%H:%M");
  if (std::strftime(buffer, sizeof buffer, format, &tm) == 0) return {};
  return buffer;
}

// SVG wants a decimal point whatever the locale says (printf would write "310,0" in German).
std::string Number(double v) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 1);
  return std::string(buffer, result.ptr);
}

// The label is made when the bar is written, so that a large run does not hold every label.
struct Bar {
  std::size_t block;
  std::size_t retry;         // 0 for a job line, n for its nth retry copy
  const std::string* title;  // the heading of the job line a retry copy repeats, if any
  std::time_t start, end;
};

std::string Label(const Bar& bar, const ReportBlock& block) {
  if (bar.retry == 0) return block.heading;
  std::string label = "\xE2\x86\xBB Retry " + std::to_string(bar.retry);
  return bar.title && !bar.title->empty() ? Shortened(*bar.title, 32) + " " + label : label;
}

}  // namespace

void TimelineSvg(const ReportInput& input, const MonthNames& months, const HtmlSink& sink) {
  std::vector<Bar> bars;
  std::size_t unreadable = 0;
  for (const auto& group : GroupBlocks(input.blocks)) {
    std::size_t retry = 0;
    const std::string* title = nullptr;
    for (const std::size_t i : group) {
      const ReportBlock& b = input.blocks[i];
      const std::size_t number = b.is_retry ? ++retry : 0;
      if (!b.is_retry) title = &b.heading;
      if (b.outcome == Outcome::kSkipped) continue;
      const Span span = BlockSpan(b, months);
      if (!span.start || !span.end) {
        ++unreadable;
        continue;
      }
      bars.push_back({i, number, title, *span.start, std::max(*span.start, *span.end)});
    }
  }
  const std::string unreadable_note =
      unreadable == 0 ? ""
                      : "<p class=\"note\">" + std::to_string(unreadable) +
                            (unreadable == 1 ? " job line has" : " job lines have") +
                            " no readable start and end time and no bar.</p>\n";
  if (bars.empty()) {
    sink("<p class=\"note\">No timeline: no job line has a readable start and end time.</p>\n" +
         unreadable_note);
    return;
  }

  std::time_t t0 = bars.front().start, t1 = bars.front().end;
  for (const Bar& b : bars) {
    t0 = std::min(t0, b.start);
    t1 = std::max(t1, b.end);
  }
  const Span job = JobSpan(input, months);
  if (job.start) t0 = std::min(t0, *job.start);
  if (job.end) t1 = std::max(t1, *job.end);
  const double span = std::max<double>(1.0, static_cast<double>(t1 - t0));

  const std::tm first = LocalTime(t0), last = LocalTime(t1);
  const bool zone = first.tm_gmtoff != last.tm_gmtoff;
  std::size_t label_chars = 8;  // "hh:mm:ss"
  if (zone) {
    label_chars += 1 + std::max(std::strlen(first.tm_zone ? first.tm_zone : ""),
                                std::strlen(last.tm_zone ? last.tm_zone : ""));
  }

  constexpr int kFontSize = 11;
  constexpr double kWidth = 960, kLabelWidth = 300, kChartLeft = 310;
  // A tick's time label is centred on the tick, and the last tick may sit at the chart's right
  // end: leave room there for half of the longest label (at most 0.7 em a character in a
  // sans-serif font), or the box cuts it off.
  const double chart_right = kWidth - 0.35 * kFontSize * static_cast<double>(label_chars) - 4;
  constexpr double kAxis = 28, kRow = 18, kBarHeight = 12;
  const double chart = chart_right - kChartLeft;
  const double height = kAxis + kRow * static_cast<double>(bars.size()) + 6;
  auto x_of = [&](std::time_t t) {
    return kChartLeft + chart * static_cast<double>(t - t0) / span;
  };

  std::string out;
  out +=
      "<svg class=\"timeline\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" "
      "aria-label=\"Timeline of the job lines\" width=\"100%\" viewBox=\"0 0 " +
      Number(kWidth) + " " + Number(height) + "\" font-family=\"sans-serif\" font-size=\"" +
      std::to_string(kFontSize) + "\">\n";

  // Ticks at a round step that gives at most eight of them.
  static constexpr long kSteps[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                                    600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
  long step = kSteps[std::size(kSteps) - 1];
  for (const long s : kSteps) {
    if (span / static_cast<double>(s) <= 8) {
      step = s;
      break;
    }
  }
  while (span / static_cast<double>(step) > 8) step *= 2;
  const long offset = first.tm_gmtoff;  // ticks on round local times
  std::time_t tick = ((t0 + offset) / step + 1) * step - offset;
  if (tick - step == t0) tick = t0;
  for (; tick <= t1; tick += step) {
    const std::string x = Number(x_of(tick));
    out += "<line class=\"tick\" x1=\"" + x + "\" y1=\"" + Number(kAxis - 6) + "\" x2=\"" + x +
           "\" y2=\"" + Number(height) + "\" stroke=\"#ddd\"/>";
    out += "<text x=\"" + x + "\" y=\"14\" text-anchor=\"middle\" fill=\"#555\">" +
           Clock(tick, step < 60, zone) + "</text>\n";
  }

  sink(out);

  for (std::size_t row = 0; row < bars.size(); ++row) {
    out.clear();
    const Bar& b = bars[row];
    const ReportBlock& block = input.blocks[b.block];
    const std::string label = Label(b, block);
    const double y = kAxis + kRow * static_cast<double>(row);
    const double x = x_of(b.start);
    const double w = std::max(2.0, x_of(b.end) - x);
    out += "<text x=\"" + Number(kLabelWidth) + "\" y=\"" + Number(y + kBarHeight - 2) +
           "\" text-anchor=\"end\" fill=\"#333\">";
    AppendEscaped(out, Shortened(label, 44));
    out += "</text><rect class=\"bar ";
    out += OutcomeClass(block.outcome);
    out += "\" data-block=\"" + std::to_string(b.block + 1) + "\" x=\"" + Number(x) + "\" y=\"" +
           Number(y) + "\" width=\"" + Number(w) + "\" height=\"" + Number(kBarHeight) +
           "\" rx=\"2\" fill=\"" + OutcomeColour(block.outcome) + "\"><title>";
    // A bar has both texts (see TimeOf).
    AppendEscaped(out, label + ": " + *block.SummaryValue("Start Time") + " \xE2\x80\x93 " +
                           *block.SummaryValue("End Time") + " (" +
                           FormatDuration(b.end - b.start) + ")");
    out += "</title></rect>\n";
    sink(out);
  }
  sink("</svg>\n" + unreadable_note);
}

}  // namespace zeljob::repbuilder
