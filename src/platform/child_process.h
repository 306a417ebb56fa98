// Starting outside programs without a shell and telling whether they still run: the one start
// path of every child of the program (job lines, srun steps, report generators, the options
// editor). A handle is an opaque non-zero number that is never reused within one program run;
// 0 means "no process".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/process_table.h"

namespace zeljob {

// Why a start failed: the errno (0 when no system call failed) and a text for people, the
// system's text of the errno, with a process limit named as such.
struct StartFailure {
  int error = 0;
  std::string text;
};

// Where a child's standard error goes: the caller's own (the default), a file (created or
// truncated, never through a link), or an open descriptor of this program; standard output
// may follow it.
struct ErrorOutput {
  std::string file;
  int fd = -1;
  bool output_too = false;  // standard output goes there as well
};

// Whether a child shares the program's process group or leads one of its own. A job line's
// program leads its own: a terminal's Ctrl+C then reaches only this program, and a time limit
// or a stop can end the program with all it started (LineProcesses): it is a child subreaper,
// and in a cgroup of its own where this program may make one.
enum class ProcessGroup { kShared, kOwn };

// Starts `program` (found by ResolveProgram) with `arguments` split into argv by the Microsoft
// C runtime rules, without any shell. A file that exists but cannot be executed itself (a
// script without its run bit) is run by the fallback shell. Standard input is /dev/null;
// output, environment and current folder are the caller's. Returns 0 when the process cannot
// be started.
ProcessHandle StartProcess(const std::string& program, const std::string& arguments);
ProcessHandle StartProcess(const std::string& program, const std::string& arguments,
                           StartFailure& failure, const ErrorOutput& error = {},
                           ProcessGroup group = ProcessGroup::kShared);
// The same with the argv after the program's name given as it is, and `environment` ("NAME=value"
// entries) added to the program's environment.
ProcessHandle StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                           StartFailure& failure, const ErrorOutput& error = {},
                           ProcessGroup group = ProcessGroup::kShared,
                           const std::vector<std::string>& environment = {});

// Starts argv[0] (found by ResolveProgram) with exactly `argv`, for callers that build the argv
// themselves (a job line handed to a cluster launcher). Returns 0 when the process cannot be
// started (errno says why).
ProcessHandle StartProcessArgv(const std::vector<std::string>& argv, const std::string& error_file,
                               ProcessGroup group = ProcessGroup::kShared,
                               const std::vector<std::string>& environment = {});

// What a child fed by this program gets besides its arguments: standard input from an open
// descriptor of ours (-1: /dev/null), and its whole environment ("NAME=value" each; empty: the
// program's own).
struct ChildStart {
  int input_fd = -1;
  int output_fd = -1;  // standard output onto it; -1: the program's own
  std::vector<std::string> environment;
};

// As StartProcessArgv, with the failure told as StartProcess tells it and `start` applied. No
// fallback shell: the program named is the program run.
ProcessHandle StartProcessArgv(const std::vector<std::string>& argv, StartFailure& failure,
                               const ErrorOutput& error, ProcessGroup group,
                               const ChildStart& start);

// Sends `signo` to a started process that has not ended; false when it has ended (or the handle
// is not known). The handle stays as it is.
bool SignalProcess(ProcessHandle handle, int signo);

// false for 0 and for an ended process (whose handle is then released and set to 0); true
// while it runs, and for a handle that the table does not know (a failed wait).
bool ProcessStillRunning(ProcessHandle& handle);

// Starts the program and returns when it has ended (at once when it cannot start).
void RunProcessAndWait(const std::string& program, const std::string& arguments);

// The argv that the Microsoft C runtime would make of an argument text.
std::vector<std::string> SplitCommandLineArguments(const std::string& arguments);
// The same; `open_quote` tells that the text ends inside a quoted group.
std::vector<std::string> SplitCommandLineArguments(const std::string& arguments, bool& open_quote);

}  // namespace zeljob
