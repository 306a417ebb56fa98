// Where the program's own files lie, found from where the running program is: in the build tree
// or in an installation under any prefix, also one chosen only at install time.
#pragma once

#include <string>

namespace zeljob {

// The folder of the running program with its links resolved (so the tools folder's link to the
// program gives <prefix>/bin); empty when the system cannot tell.
std::string ProgramFolder();

// The build tree that holds a program folder (its bin/ or tools/ lies beside the build's
// CMakeCache.txt); empty for any other folder.
std::string BuildTreeOf(const std::string& program_folder);
// False when the running program is the build tree's.
bool RunningFromInstall();

// The prefix of an installed program folder: <prefix>/bin or <prefix>/lib/zeljob/tools as the
// build laid them out; any other folder's parent.
std::string InstallPrefixOf(const std::string& program_folder);

// The module with the windowed part of the program (the editor and the message boxes):
// <tree>/lib/zeljob/modules/ in the build tree, <prefix>/lib/zeljob/modules/ installed, so that
// the tools folder's link to the program finds it too.
std::string WindowedModuleFile(const std::string& program_folder);
// The module with Graphviz's layout, beside the windowed module.
std::string GraphvizModuleFile(const std::string& program_folder);

// The system configuration folder of a prefix, by the rule that the install step follows too:
// /etc for / and /usr, /etc/opt/<name> for /opt/<name>, <prefix>/etc otherwise.
std::string SystemConfigFolderOf(const std::string& prefix);

// The log folder an installed program offers its user: $XDG_STATE_HOME/zeljob/log, else
// ~/.local/state/zeljob/log; made (private to the user) when missing, so a run can use it at once.
// Empty when the user has no home folder.
std::string UserDefaultLogFolder();

}  // namespace zeljob
