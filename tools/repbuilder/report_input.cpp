/*
 * Turns the engine's line-based text into a ReportInput in a single pass. ReadReportInput loads
 * the whole file and hands it to ParseReportInput, a state machine in which a marker line decides
 * how the lines after it are read, and small helpers take those lines apart. Block content goes to
 * the block added last, so its heading has to come first. Paths keep their bytes because they must
 * still name the files.
 */
#include "repbuilder/report_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/regular_file.h"
#include "repbuilder/html_text.h"

namespace zeljob::repbuilder {

namespace {

// "label TAB : value"; a line without a tab is split at its first colon.
InfoField ParseInfoLine(std::string_view line) {
  // The tab is looked for first, so a label before a tab may hold colons itself.
  std::size_t split = line.find('\t');
  std::string_view label, rest;
  if (split != std::string_view::npos) {
    label = line.substr(0, split);
    rest = line.substr(split + 1);
  } else if ((split = line.find(':')) != std::string_view::npos) {
    label = line.substr(0, split);
    // The colon stays in the rest so that one step below strips it for both forms: "Step: 5"
    // leaves ": 5" and ends as "5".
    rest = line.substr(split);
  } else {
    label = line;
  }
  if (!rest.empty() && rest.front() == ':') {
    rest.remove_prefix(1);
    // At most one blank goes; further blanks belong to the value.
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
  return {SanitizedUtf8(TrimmedBlanks(label)), SanitizedUtf8(rest)};
}

std::string_view Unquoted(std::string_view s) {
  s = TrimmedBlanks(s);
  // The size test keeps a lone quote from counting as both the opening and the closing one.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

void ParseHeading(std::string_view line, ReportBlock& block) {
  static constexpr std::string_view kSeparator = "  :  ";
  std::string_view title = line;
  // The last separator counts, so a title may contain one: "a  :  b  :  OK" gives the heading "a
  // :  b" and kOk. An outcome word that is not one of the three is cut off too, but leaves the
  // outcome at kUnknown.
  const std::size_t at = line.rfind(kSeparator);
  if (at != std::string_view::npos) {
    title = line.substr(0, at);
    const std::string_view outcome = TrimmedBlanks(line.substr(at + kSeparator.size()));
    if (outcome == "OK") block.outcome = Outcome::kOk;
    if (outcome == "FAILED") block.outcome = Outcome::kFailed;
    if (outcome == "SKIPPED") block.outcome = Outcome::kSkipped;
  }
  block.is_retry = TrimmedBlanks(title) == "Retry";
  block.heading = SanitizedUtf8(TrimmedBlanks(title));
}

// <FileLink Name="..."> gives its link text in the Name attribute.
std::string LinkName(std::string_view marker) {
  static constexpr std::string_view kName = "Name=\"";
  const std::size_t at = marker.find(kName);
  if (at == std::string_view::npos) return {};
  const std::size_t from = at + kName.size();
  const std::size_t to = marker.find('"', from);
  // Without a closing quote the name runs to the end of the marker.
  return SanitizedUtf8(marker.substr(from, to == std::string_view::npos ? to : to - from));
}

}  // namespace

const char* OutcomeText(Outcome outcome) {
  switch (outcome) {
    case Outcome::kOk:
      return "OK";
    case Outcome::kFailed:
      return "FAILED";
    case Outcome::kSkipped:
      return "SKIPPED";
    case Outcome::kUnknown:
      break;
  }
  return "NO OUTCOME";
}

const char* OutcomeClass(Outcome outcome) {
  switch (outcome) {
    case Outcome::kOk:
      return "ok";
    case Outcome::kFailed:
      return "failed";
    case Outcome::kSkipped:
      return "skipped";
    case Outcome::kUnknown:
      break;
  }
  return "unknown";
}

const std::string* ReportBlock::SummaryValue(std::string_view label) const {
  // The first of several equal labels wins. The pointer leads into this block's own summary, so it
  // holds only while that list is unchanged.
  for (const InfoField& f : summary) {
    if (f.label == label) return &f.value;
  }
  return nullptr;
}

const std::string* ReportInput::InfoValue(std::string_view label) const {
  for (const InfoField& f : info) {
    if (f.label == label) return &f.value;
  }
  return nullptr;
}

std::optional<ReportInput> ParseReportInput(std::string_view text, std::string& error) {
  // A UTF-8 byte order mark would otherwise stick to the first line and keep it from matching a
  // marker.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  enum class State { kOutside, kInfo, kHeading, kSummary, kInclude, kLink };
  State state = State::kOutside;
  ReportInput input;
  bool seen_info = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Markers are compared without the blanks around them, while the untrimmed line is kept for
    // the content states.
    const std::string_view marker = TrimmedBlanks(line);

    // A marker always wins, so a block that lacks a closing line does not swallow the next.
    if (marker == "<ReportInfo>") {
      seen_info = true;
      state = State::kInfo;
      continue;
    }
    if (marker == "</ReportInfo>" || marker == "</FileSummary>") {
      state = State::kOutside;
      continue;
    }
    if (marker == "<Heading>") {
      input.blocks.emplace_back();
      state = State::kHeading;
      continue;
    }
    // These markers count only once a heading has made a block, because they and the states they
    // set write to blocks.back().
    if (!input.blocks.empty()) {
      if (marker == "<FileSummary>") {
        state = State::kSummary;
        continue;
      }
      if (marker == "<FileInclude>") {
        state = State::kInclude;
        continue;
      }
      if (marker.substr(0, 10) == "<FileLink ") {
        input.blocks.back().link_name = LinkName(marker);
        state = State::kLink;
        continue;
      }
    }
    switch (state) {
      case State::kOutside:
        break;
      case State::kInfo:
        if (!marker.empty()) input.info.push_back(ParseInfoLine(line));
        break;
      case State::kHeading:
        ParseHeading(line, input.blocks.back());
        // A heading is one line; a closing marker after it is met in kOutside and passed over. The
        // include and link states work the same way.
        state = State::kOutside;
        break;
      case State::kSummary:
        if (!marker.empty()) input.blocks.back().summary.push_back(ParseInfoLine(line));
        break;
      case State::kInclude:
        input.blocks.back().include_path = std::string(Unquoted(line));
        state = State::kOutside;
        break;
      case State::kLink:
        input.blocks.back().link_path = std::string(Unquoted(line));
        state = State::kOutside;
        break;
    }
  }
  if (!seen_info) {
    error = "no \"<ReportInfo>\" line: this is no report input file";
    return std::nullopt;
  }
  // Decided after the whole text is read, so the position of the line within the info part does
  // not matter.
  input.is_user_report = input.InfoValue("Execution Job") != nullptr;
  return input;
}

std::optional<ReportInput> ReadReportInput(const std::string& path, std::string& error) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) {
    error = "cannot open the input file \"" + path + "\": " + RegularFileProblem(errno);
    return std::nullopt;
  }
  std::string text;
  char buffer[64 * 1024];
  ssize_t n;
  // An interrupted read is tried again. The loop leaves n at 0 for the end of the file and
  // negative for a real error, which is tested after the descriptor is closed.
  while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  // Saved first, since close may change errno.
  const int read_errno = errno;
  ::close(fd);
  if (n < 0) {
    error = "cannot read the input file \"" + path + "\": " + std::strerror(read_errno);
    return std::nullopt;
  }
  auto input = ParseReportInput(text, error);
  if (!input) error = "\"" + path + "\": " + error;
  return input;
}

}  // namespace zeljob::repbuilder
