// The check of a job before it runs: what would make the run fatal or keep a line from running
// (errors), what the run would do other than the file seems to say (warnings), and the plan of
// waves the lines would start in. Nothing is started and nothing is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/job_document.h"
#include "model/typed_job.h"
#include "platform/registry.h"

namespace zeljob {

struct CheckFinding {
  bool error = false;
  std::int32_t row = -1;  // the table row it is about; -1 for the job as a whole
  std::string line;       // the job line number as the row gives it; empty for the job
  std::string text;
  // The warning that the job's report and log paths are relative and a run from here takes them
  // elsewhere than beside the job file.
  bool relative_paths = false;
  // "line 10: error: ...", "job: warning: ...".
  std::string Printed() const;
};

struct JobCheck {
  std::vector<CheckFinding> findings;  // job findings first, then by row
  // Wave k holds the lines that can start once the waves before it are done, in job order.
  // Lines on a cycle of waits, and those that wait for them, are in no wave.
  std::vector<std::vector<std::int16_t>> waves;
  std::int32_t widest = 0;  // the most lines at once, the cap taken into account
  int errors = 0;
  int warnings = 0;
  // Every line the check prints: findings, the waves, the widest, the counts.
  std::vector<std::string> Printout() const;
};

// What the check knows of the machine: the tools folder, and where the lines would run (the
// program and batch file tests are made for the local executor only).
struct CheckSetting {
  std::string tools_folder;  // ends in '/'
  bool local_executor = true;
  std::string executor_problem;  // why the executor setting rejects every run; empty when fine
  // The folder a run started now runs in, which takes the job's relative paths; empty: unknown.
  std::string current_folder;
  RegistrySnapshot registry;  // the pools' slot counts
  // What is wrong with the installation's Notification key (a When it does not know, an address
  // it does not send to), each a finding.
  std::vector<std::string> notification_problems;
};

// The setting a run started now would have: the registry file's tools folder and executor, and
// the current folder.
CheckSetting CurrentCheckSetting();

// The job as `spec` holds it: the typed job's findings on the cells and the check's own on this
// machine. `job_file`, when set, is the file whose folder relative paths are compared with.
JobCheck CheckJob(const JobSpec& spec, const std::string& job_file, const CheckSetting& setting);
// The job as `doc` holds it, its CurrentJobFile as the job file.
JobCheck CheckJob(const JobDocument& doc, const CheckSetting& setting);

// What the findings mean for a run, in one line: the verdict the editor's window leads with.
std::string CheckVerdict(const JobCheck& check);

// The exit status of `zeljob --check`: 0 no finding, 1 warnings only, 4 an error.
int CheckExitStatus(const JobCheck& check);

}  // namespace zeljob
