// The argument texts that the engine builds for tools and the report generator: file paths in
// double quotes, quoted so that the tool's argv holds exactly the path.
#pragma once

#include <string>
#include <string_view>

namespace zeljob {

// `text` in double quotes. Quotes and the backslashes before them are escaped by the rules the
// argument text is split with, so a path can never end the quoting early and add arguments; a
// path without double quotes and without a trailing backslash is just enclosed.
std::string QuoteArgument(std::string_view text);

// The options of a tool line as the tool receives them: the stored options untouched, then
// " -Summary " (only when `summary_file` is not empty), " -StatusFile " and " -LogFile " with
// their quoted paths.
std::string BuildToolOptions(const std::string& clean_options, const std::string& summary_file,
                             const std::string& status_file, const std::string& log_file);

}  // namespace zeljob
