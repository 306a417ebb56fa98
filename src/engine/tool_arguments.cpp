/*
 * Builds a tool's command line as one text and then splits it into argv, so quoting has to follow
 * the splitter's backslash rules. ToolArguments hands the text from BuildToolOptions, whose paths
 * went through QuoteArgument, to SplitCommandLineArguments; OptionArguments splits its options
 * with nothing added.
 */
#include "engine/tool_arguments.h"

#include "platform/child_process.h"

namespace zeljob {

std::string QuoteArgument(std::string_view text) {
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : text) {
    if (c == '\\') {
      // Held back until the next character shows whether they stand before a quote.
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Two for each held backslash and one for the quote: a backslash and a quote become three
      // backslashes and a quote.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out.push_back(c);
  }
  // Backslashes before the closing quote are doubled so that they stay backslashes.
  out.append(backslashes * 2, '\\');
  out.push_back('"');
  return out;
}

std::string BuildToolOptions(const std::string& clean_options, const std::string& summary_file,
                             const std::string& status_file, const std::string& log_file) {
  std::string out = clean_options;
  if (!summary_file.empty()) out += " -Summary " + QuoteArgument(summary_file);
  out += " -StatusFile " + QuoteArgument(status_file);
  out += " -LogFile " + QuoteArgument(log_file);
  return out;
}

}  // namespace zeljob

namespace zeljob {

std::vector<std::string> ToolArguments(const std::string& clean_options,
                                       const std::string& summary_file,
                                       const std::string& status_file,
                                       const std::string& log_file) {
  return SplitCommandLineArguments(
      BuildToolOptions(clean_options, summary_file, status_file, log_file));
}

std::vector<std::string> OptionArguments(const std::string& options) {
  return SplitCommandLineArguments(options);
}

}  // namespace zeljob
