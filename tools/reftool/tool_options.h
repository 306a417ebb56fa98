// The command line of the reference job line tool: the contract's file options, its own
// options that choose what a run does, and whatever else a real job passes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zeljob::reftool {

enum class Outcome { Ok, Failure, NoStatus, Running, Empty, Crash };

struct ToolOptions {
  std::string status_file;
  std::string log_file;
  std::string summary_file;
  int sleep_ms = 100;
  Outcome outcome = Outcome::Ok;
  std::optional<std::string> status_text;  // written as the result line instead
  int linger_ms = 0;
  int log_kb = 1;
  int exit_code = 0;
  int fail_until = 0;
  std::string counter_file;
  bool help = false;
  std::vector<std::string> foreign;  // a real job's options, accepted and logged
  // Per argument: it holds a secret's value (the starting program says so in
  // ZELJOB_SECRET_ARGUMENTS, by 1-based positions), so the log shows it as "******".
  std::vector<bool> secret;
  std::vector<std::string> errors;  // own options with unusable values
};

ToolOptions ParseToolOptions(const std::vector<std::string>& args);

// Which of `count` arguments hold a secret's value, from ZELJOB_SECRET_ARGUMENTS.
std::vector<bool> SecretPositions(std::size_t count);

// The value shown in the log for a foreign option: passwords are never written out. `option`
// names a password when it ends in -pswd, -pwd, -password or -passwd (any case).
std::string LoggedValue(const std::string& option, const std::string& value);
// One argument as the log shows it: a password that comes in the same argument as its keyword,
// anywhere in it and in any case ("-pswd=x", "-PSWD=x", "-pwdx", "--password:x"), is shown as
// "-pswd=******"; every other argument as it is.
std::string LoggedArgument(const std::string& arg);

// The arguments joined back into one text, quoted as the C runtime splits them again.
std::string JoinArguments(const std::vector<std::string>& args);

std::string HelpText(const std::string& tool_name);

}  // namespace zeljob::reftool
