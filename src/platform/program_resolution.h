// How a program text of a job line or a tool call becomes the file that is executed: the one
// rule for local starts, srun steps and the report generator alike.
#pragma once

#include <string>
#include <vector>

namespace zeljob {

// Enclosing double quotes taken off (a caller quotes a path with blanks); a bare name is looked
// for along PATH, then in the current folder (a file dropped into the current folder must not
// shadow a program of the PATH, but a job naming a file there still runs it). A path is used
// as is. Empty when the text names nothing.
std::string ResolveProgram(const std::string& program);

// True for a regular text file (no NUL in its first block): a script that the shell can run
// when it cannot be executed itself.
bool ShellCanRun(const std::string& path);

// True for a regular file that this user cannot execute (a script without its run bit).
bool LacksRunBit(const std::string& path);

// The shell that runs such a file; replaceable so that a missing shell can be tested (an empty
// path restores /bin/sh).
const std::string& FallbackShell();
void SetFallbackShell(const std::string& path);

// The argv that runs `path` through the fallback shell.
std::vector<std::string> ShellArgv(std::vector<std::string> argv);

}  // namespace zeljob
