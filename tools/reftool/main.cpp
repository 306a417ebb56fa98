// The reference job line tool, installed under the name of every tool type; see --help.
#include <cstdio>
#include <string>
#include <vector>

#include "options_editor.h"
#include "tool_options.h"
#include "tool_run.h"

// The tool name is the last path component of argv[0], so /opt/x/loader reports itself as
// "loader". The -config mode is recognised only as the first argument; in a later place
// ParseToolOptions keeps it as a foreign option.
int main(int argc, char** argv) {
  std::string tool_name = argc > 0 ? argv[0] : "reftool";
  if (const std::size_t slash = tool_name.rfind('/'); slash != std::string::npos)
    tool_name.erase(0, slash + 1);
  // With argc 0, argv + 1 would lie past the end of the range.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);

  if (!args.empty() && (args[0] == "-config" || args[0] == "-Config"))
    return zeljob::reftool::RunOptionsEditor(
        tool_name, std::vector<std::string>(args.begin() + 1, args.end()), argc, argv);

  const zeljob::reftool::ToolOptions options = zeljob::reftool::ParseToolOptions(args);
  if (options.help) {
    std::fputs(zeljob::reftool::HelpText(tool_name).c_str(), stdout);
    return 0;
  }
  return zeljob::reftool::RunTool(tool_name, args, options);
}
