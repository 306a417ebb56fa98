// Starting and ending a run's record and metrics from the run entry: the record's head, where
// it goes, its first and last versions, the metrics file after the last, and the notifications.
#pragma once

#include <cstdint>
#include <string>

#include "engine/run_recorder.h"
#include "util/iso_time.h"

namespace zeljob {

class RunFolder;
struct JobRun;

// What the record's head says besides the run folder and id.
struct RecordHead {
  std::string description, admin_report, user_report, job_file, executor;
  WallTime start;  // the run's start, as its reports give it too
};

void StartRunRecord(RunRecorder& recorder, RecordPlace& place, const RunFolder& folder,
                    const std::string& run_folder, const std::string& run_id,
                    const RecordHead& head);

// The last version (state, result and exit status of `run_status`), the metrics file, then the
// notifications of the run's end (with the job's own addresses `job_mail_to`) and what they did.
void FinishRunRecord(RunRecorder& recorder, RecordPlace& place, JobRun& run,
                     std::int16_t run_status, const std::string& job_mail_to = {});

}  // namespace zeljob
