// The arguments that the engine builds for tools and the report generator: file paths quoted so
// that the tool's argv holds exactly the path, and a line's argv made once when the run is
// prepared.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zeljob {

// `text` in double quotes. Quotes and the backslashes before them are escaped by the rules the
// argument text is split with, so a path can never end the quoting early and add arguments; a
// path without double quotes and without a trailing backslash is just enclosed.
std::string QuoteArgument(std::string_view text);

// The options of a tool line as one text: the stored options untouched, then " -Summary " (only
// when `summary_file` is not empty), " -StatusFile " and " -LogFile " with their quoted paths.
std::string BuildToolOptions(const std::string& clean_options, const std::string& summary_file,
                             const std::string& status_file, const std::string& log_file);

// A tool line's argv after the tool's name: that text split by the Microsoft C runtime rules,
// so that a tool gets exactly what it always got (a quote the options leave open included).
std::vector<std::string> ToolArguments(const std::string& clean_options,
                                       const std::string& summary_file,
                                       const std::string& status_file, const std::string& log_file);
// A User Batchfile line's argv after its program's name: its options split by those rules.
std::vector<std::string> OptionArguments(const std::string& options);

}  // namespace zeljob
