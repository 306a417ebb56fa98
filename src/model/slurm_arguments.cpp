/*
 * Splits the text like a command line and returns the items unless one of three checks fills
 * `fault`.
 */
#include "model/slurm_arguments.h"

#include "platform/child_process.h"

namespace zeljob {

std::optional<std::vector<std::string>> ReadSlurmArguments(const std::string& text,
                                                           std::string& fault) {
  fault.clear();
  bool open_quote = false;
  std::vector<std::string> arguments = SplitCommandLineArguments(text, open_quote);
  if (open_quote) {
    fault = "a double quote is not closed";
  } else if (!arguments.empty() && !arguments.front().starts_with("-")) {
    // Just the first item must start with "-", since a later one, such as the 4 in "-c 4", may be
    // an option's value.
    fault = "\"" + arguments.front() + "\" is no option (srun would run it as the program)";
  } else {
    for (const std::string& a : arguments) {
      if (a == "--") fault = "\"--\" would end srun's options before the line's program";
    }
  }
  if (!fault.empty()) return std::nullopt;
  return arguments;
}

}  // namespace zeljob
