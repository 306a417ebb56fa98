// The argv that the Microsoft C runtime makes of a command line's argument part.
#include "platform/child_process.h"

namespace zeljob {

std::vector<std::string> SplitCommandLineArguments(const std::string& arguments) {
  bool open_quote = false;
  return SplitCommandLineArguments(arguments, open_quote);
}

std::vector<std::string> SplitCommandLineArguments(const std::string& arguments, bool& open_quote) {
  open_quote = false;
  std::vector<std::string> argv;
  const std::size_t n = arguments.size();
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return k < n ? arguments[k] : '\0'; };
  for (;;) {
    while (at(i) == ' ' || at(i) == '\t') ++i;
    if (i >= n) break;
    std::string arg;
    bool in_quotes = false;
    for (;;) {
      bool copy = true;
      std::size_t slashes = 0;
      while (at(i) == '\\') {
        ++i;
        ++slashes;
      }
      if (at(i) == '"') {
        // 2n backslashes + quote: n backslashes, and the quote opens or closes a group;
        // 2n+1 backslashes + quote: n backslashes and a literal quote.
        if (slashes % 2 == 0) {
          if (in_quotes && at(i + 1) == '"') {
            ++i;  // "" inside a group is one literal quote
          } else {
            copy = false;
            in_quotes = !in_quotes;
          }
        }
        slashes /= 2;
      }
      arg.append(slashes, '\\');
      if (i >= n || (!in_quotes && (at(i) == ' ' || at(i) == '\t'))) break;
      if (copy) arg.push_back(arguments[i]);
      ++i;
    }
    open_quote = in_quotes;
    argv.push_back(std::move(arg));
  }
  return argv;
}

}  // namespace zeljob
