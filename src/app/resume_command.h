// "zeljob --resume <run record or run folder>": finding and checking the record before the job
// file it names is loaded, and waiting for the tools its run left running.
#pragma once

#include <optional>
#include <string>

#include "engine/resume_lock.h"
#include "engine/resume_plan.h"

namespace zeljob {

class StopRequest;

inline constexpr const char* kResumePrefix = "--resume ";

// True when the whole command-line text starts with "--resume ".
bool IsResumeCommand(const std::string& command_text);

// Loads the plan for the record that the text after "--resume " names and takes `lock` on it
// for as long as the lock lives. Nothing when it may be resumed; else the exit status (3: no
// such record, 2: refused, also while another resume of it goes on), with the reason printed.
std::optional<int> LoadResumeCommand(const std::string& command_text, ResumePlan& plan,
                                     ResumeLock& lock);

// Names every tool that the resumed run left running on standard error and waits for them to
// end; false when a stop was requested meanwhile.
bool AwaitLeftoverToolsOnConsole(ResumePlan& plan, StopRequest& stop);

}  // namespace zeljob
