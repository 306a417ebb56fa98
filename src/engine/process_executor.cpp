/*
 * Starts a job line's program and keeps track of how it ends. Start hands out the ProcessHandle
 * that the other calls take. StillRunning stores the wait status of a program it finds ended, and
 * WaitStatus hands it over later. Watches and waits share one ActivityWaiter, made on demand and
 * dropped by UnwatchAll.
 */
#include "engine/process_executor.h"

#include "engine/line_secrets.h"
#include "platform/process_table.h"

namespace zeljob {
namespace {

class ProcessEnding : public LineEnding {
 public:
  explicit ProcessEnding(ProcessHandle handle) : processes_(handle) {}
  void Signal(int signo) override { processes_.Signal(signo); }
  bool Ended() override { return processes_.Ended(); }
  int Left() const override { return processes_.Left(); }

 private:
  LineProcesses processes_;
};

}  // namespace

ActivityWaiter& ProcessExecutor::Waiter() {
  if (!waiter_) waiter_ = std::make_unique<ActivityWaiter>();
  return *waiter_;
}

bool ProcessExecutor::StillRunning(ProcessHandle handle) {
  ProcessHandle copy = handle;  // the caller's value stays as it was
  int wait_status = -1;
  if (process_table::StillRunning(copy, &wait_status)) return true;
  // Keyed by the caller's handle, not by the copy, which the call above may change. A status still
  // at -1 was not obtained, so nothing is stored and WaitStatus asks the process table instead.
  if (wait_status != -1) ended_[handle] = wait_status;
  return false;
}

std::optional<int> ProcessExecutor::WaitStatus(ProcessHandle handle) {
  auto it = ended_.find(handle);
  if (it == ended_.end()) return process_table::EndStatus(handle);
  const int wait_status = it->second;
  // A stored status is handed out once, so an old one cannot answer for a later program with the
  // same handle.
  ended_.erase(it);
  return wait_status;
}

void ProcessExecutor::UnwatchAll() {
  // The waiter goes with its watches: the next run of this executor starts afresh, as a run did
  // with a waiter of its own.
  waiter_.reset();
}

std::unique_ptr<LineEnding> ProcessExecutor::EndingOf(ProcessHandle handle) {
  return std::make_unique<ProcessEnding>(handle);
}

ProcessHandle LocalExecutor::Start(const LineRun& line, const LineEnvironment& environment,
                                   StartFailure& failure) {
  LineSecrets secrets;
  // Handle 0 means nothing was started; this return comes before any process exists.
  if (!ReadLineSecrets(line.spec.arguments, secrets, failure.text)) return 0;
  std::vector<std::string> entries = environment.Entries();
  if (!secrets.Any())
    return StartProcess(line.spec.program, line.spec.arguments, failure, {}, ProcessGroup::kOwn,
                        entries);
  entries.push_back(SecretArgumentsEntry(secrets));
  return StartProcess(line.spec.program, WithSecrets(line.spec.arguments, secrets), failure, {},
                      ProcessGroup::kOwn, entries);
}

std::vector<std::string> LineEnvironment::Entries() const {
  return {"ZELJOB_RUN_ID=" + std::string(run_id), "ZELJOB_RUN_FOLDER=" + std::string(run_folder),
          "ZELJOB_LINE=" + std::to_string(line), "ZELJOB_ATTEMPT=" + std::to_string(attempt)};
}

}  // namespace zeljob
