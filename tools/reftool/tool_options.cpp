/*
 * Turns the command line into ToolOptions in one pass from left to right and prepares arguments
 * for a log with secrets masked. Option names match in any case; an argument that is not one of
 * the tool's own options goes to `foreign`, with its value when one follows. An unusable number or
 * outcome adds to `errors` and leaves the default in place, so parsing goes on. Masking has two
 * sources: the positions named in the environment, and the password keywords found in the text.
 */
#include "tool_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <sstream>

namespace zeljob::reftool {
namespace {

std::string Lower(std::string text) {
  // The unsigned char parameter matters: tolower is undefined for the negative values a plain char
  // can hold.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::optional<int> Number(const std::string& text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be the number: "12x" stops early, an empty text and an overflow set
  // `ec`, and "-5" parses but is refused as negative.
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

std::optional<Outcome> OutcomeNamed(const std::string& name) {
  const std::string n = Lower(name);
  if (n == "ok") return Outcome::Ok;
  if (n == "failure") return Outcome::Failure;
  if (n == "nostatus") return Outcome::NoStatus;
  if (n == "running") return Outcome::Running;
  if (n == "empty") return Outcome::Empty;
  if (n == "crash") return Outcome::Crash;
  return std::nullopt;
}

bool IsOption(const std::string& arg) {
  // A lone "-" counts as a value, while "-5" counts as an option.
  return arg.size() > 1 && arg[0] == '-';
}

// Where the first password keyword of `lower` ends, npos when it has none. The longer keywords
// are looked for first, so that "-password" is not taken for "-pass" and the rest.
std::size_t PasswordKeywordEnd(const std::string& lower) {
  std::size_t best = std::string::npos, best_end = std::string::npos;
  for (const char* keyword : {"-password", "-passwd", "-pswd", "-pwd"}) {
    const std::size_t at = lower.find(keyword);
    // The earliest keyword in the text wins, whatever its place in the list. In "-pwd=a-password"
    // the first hit is at 6, then "-pwd" at 0 replaces it and the result is 4, so masking starts
    // before the whole password.
    if (at != std::string::npos && (best == std::string::npos || at < best)) {
      best = at;
      best_end = at + std::char_traits<char>::length(keyword);
    }
  }
  return best_end;
}

}  // namespace

ToolOptions ParseToolOptions(const std::vector<std::string>& args) {
  ToolOptions o;
  // Filled before the loop and as long as `args`, so `shown` can index it with any argument's
  // position.
  o.secret = SecretPositions(args.size());
  const auto shown = [&](std::size_t i, const std::string& text) {
    return o.secret[i] ? std::string("******") : text;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string name = Lower(args[i]);
    const bool has_value = i + 1 < args.size();
    // Takes the next argument whatever it looks like, even one with a dash, and moves `i` past it.
    // For the last argument it gives an empty text and `i` stays.
    auto value = [&]() -> std::string { return has_value ? args[++i] : std::string(); };
    auto number = [&](int& into) {
      const std::string v = value();
      if (std::optional<int> n = Number(v)) {
        into = *n;
      } else {
        // After a value was taken `i` stands on that value, so the option's name is one back;
        // without a value it is still at `i`.
        o.errors.push_back(args[i - (has_value ? 1 : 0)] + " needs a number, not \"" + v + "\"");
      }
    };
    if (name == "--help" || name == "-help" || name == "-h" || name == "-?" || name == "/?") {
      o.help = true;
    } else if (name == "-statusfile") {
      o.status_file = value();
    } else if (name == "-logfile") {
      o.log_file = value();
    } else if (name == "-summary") {
      o.summary_file = value();
    } else if (name == "-sleep") {
      number(o.sleep_ms);
    } else if (name == "-linger") {
      number(o.linger_ms);
    } else if (name == "-logkb") {
      number(o.log_kb);
    } else if (name == "-exit") {
      number(o.exit_code);
    } else if (name == "-failuntil") {
      number(o.fail_until);
    } else if (name == "-counter") {
      o.counter_file = value();
    } else if (name == "-status") {
      o.status_text = value();
    } else if (name == "-outcome") {
      const std::string v = value();
      if (std::optional<Outcome> outcome = OutcomeNamed(v)) {
        o.outcome = *outcome;
      } else {
        o.errors.push_back("-outcome does not know \"" + v + "\"");
      }
    } else {
      // A real tool's option: kept with its value when one follows.
      std::string entry = shown(i, LoggedArgument(args[i]));
      // Another option is not taken as a value: "-full -pswd x" gives the entries "-full" and
      // "-pswd ******".
      if (IsOption(args[i]) && has_value && !IsOption(args[i + 1])) {
        entry += " " + shown(i + 1, LoggedValue(args[i], args[i + 1]));
        ++i;
      }
      o.foreign.push_back(entry);
    }
  }
  return o;
}

std::vector<bool> SecretPositions(std::size_t count) {
  std::vector<bool> secret(count, false);
  const char* list = std::getenv("ZELJOB_SECRET_ARGUMENTS");
  if (list == nullptr) return secret;
  std::istringstream positions(list);
  std::string item;
  while (std::getline(positions, item, ',')) {
    const std::optional<int> n = Number(item);
    // Positions count from 1: "1,3" for three arguments marks the first and the last. Zero,
    // positions past the end and items that are not plain numbers are passed over, so the list is
    // written without spaces.
    if (n && *n >= 1 && static_cast<std::size_t>(*n) <= count) secret[*n - 1] = true;
  }
  return secret;
}

std::string LoggedValue(const std::string& option, const std::string& value) {
  const std::string n = Lower(option);
  // The keyword must end the option's name. Without a keyword the result is npos, which no size
  // equals, and the value is returned as it is.
  return PasswordKeywordEnd(n) == n.size() ? "******" : value;
}

std::string LoggedArgument(const std::string& arg) {
  // Lower keeps the length, so a position in the lowered text fits `arg` too. "--PWD:x" has its
  // keyword end at 5, the colon moves that to 6, and the log shows "--PWD:******".
  std::size_t end = PasswordKeywordEnd(Lower(arg));
  // A keyword at the very end has its password in the next argument, which is LoggedValue's case.
  if (end == std::string::npos || end == arg.size()) return arg;
  if (arg[end] == '=' || arg[end] == ':') ++end;
  return arg.substr(0, end) + "******";
}

std::string JoinArguments(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) {
    if (!text.empty()) text.push_back(' ');
    // An empty argument needs quotes or it would vanish. Without a quote in the argument its
    // backslashes are plain text, so they can stay single here.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
      text += arg;
      continue;
    }
    text.push_back('"');
    // Backslashes are held back until the next character is known, because they are special only
    // before a quote. The argument a b\"c is written as "a b\\\"c": one backslash doubled, plus
    // one that escapes the quote.
    std::size_t slashes = 0;
    for (char c : arg) {
      if (c == '\\') {
        ++slashes;
        continue;
      }
      if (c == '"') text.append(slashes + 1, '\\');  // double them, and escape the quote
      text.append(slashes, '\\');
      slashes = 0;
      text.push_back(c);
    }
    text.append(slashes * 2, '\\');  // before the closing quote
    text.push_back('"');
  }
  return text;
}

// The defaults and outcome words are typed out in this text. A change to the initial values in
// ToolOptions or to OutcomeNamed has to be made here as well.
std::string HelpText(const std::string& tool_name) {
  return "Usage: " + tool_name +
         " [own options] [job options] -StatusFile \"<path>\" -LogFile \"<path>\""
         " [-Summary \"<path>\"]\n"
         "       " +
         tool_name +
         " -config <temp file> [-oper UNIX|NT] [current options...]\n"
         "\n"
         "A reference job line tool. It writes \"running\" as the first line of the status\n"
         "file, works, writes its log (and the summary when -Summary is given), and then\n"
         "writes its result as the first line of the status file.\n"
         "\n"
         "Own options, to show every rule of the job engine:\n"
         "  -sleep MS        work this many milliseconds (default 100)\n"
         "  -outcome WHAT    ok (default): write \"ok\"\n"
         "                   failure: write \"failure\"\n"
         "                   nostatus: never write the status file at all\n"
         "                   running: leave \"running\" as the last word\n"
         "                   empty: leave the status file empty\n"
         "                   crash: abort after the work, with \"running\" still written\n"
         "  -status TEXT     write TEXT as the result line instead, e.g. -status 12,14 to\n"
         "                   ask for job lines 12 and 14 to be repeated\n"
         "  -linger MS       keep running this long after the result is written\n"
         "  -logkb N         write about N KiB of log (default 1)\n"
         "  -exit N          end with exit code N (default 0; the engine ignores it)\n"
         "  -failuntil N -counter FILE\n"
         "                   count the runs in FILE; runs before the Nth end with failure\n"
         "  --help           this text\n"
         "\n"
         "Every other option (a real job's -full, -pswd x, ...) is accepted and logged;\n"
         "password values are logged as ******, and so is every argument whose position\n"
         "(from 1, comma separated) ZELJOB_SECRET_ARGUMENTS names: it holds a secret.\n"
         "\n"
         "-config edits the options: a small dialog when a display is there. Without one,\n"
         "or for tests, the environment variable ZELJOB_REFTOOL_CONFIG_ANSWER gives the\n"
         "answer, written as the first line of the temp file (\"canceled\" leaves the\n"
         "options alone).\n";
}

}  // namespace zeljob::reftool
