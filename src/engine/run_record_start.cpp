#include "engine/run_record_start.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "engine/job_run.h"
#include "engine/private_temp_folder.h"
#include "engine/run_folder.h"
#include "engine/run_metrics.h"
#include "engine/run_notification.h"
#include "engine/run_status.h"
#include "platform/process_probe.h"
#include "util/iso_time.h"

namespace zeljob {
namespace {

// A report the job names relative is written from the run's working folder: the record says
// where that is, so that whoever reads it later, from whatever folder, finds the report.
std::string FromWorkingFolder(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

}  // namespace

void StartRunRecord(RunRecorder& recorder, RecordPlace& place, const RunFolder& folder,
                    const std::string& run_folder, const std::string& run_id,
                    const RecordHead& head) {
  RunRecord record;
  record.run_id = run_id;
  record.job_file = head.job_file;
  record.job_description = head.description;
  record.host = HostName();
  record.boot_id = BootId();
  record.pid = ::getpid();
  record.pid_start = ProcessStartTicks(::getpid()).value_or(0);
  record.executor = head.executor;
  record.start = IsoTime(head.start);
  record.run_folder = run_folder;
  record.admin_report.path = FromWorkingFolder(head.admin_report);
  record.user_report.path = FromWorkingFolder(head.user_report);
  std::string why;
  std::unique_ptr<RunRecordFile> file = PlaceRunRecord(folder, run_folder, run_id, place, why);
  if (!file) {
    recorder.MonitoringFileNotWritten("the run record cannot be written: " + why);
  } else if (!recorder.Begin(std::move(record), std::move(file), why)) {
    recorder.MonitoringFileNotWritten(why);
  }
}

void FinishRunRecord(RunRecorder& recorder, RecordPlace& place, JobRun& run,
                     std::int16_t run_status, const std::string& job_mail_to) {
  const std::int16_t status =
      run_status == kRunWithoutErrors || run_status == kRunWithErrors ? run_status : kRunFatal;
  std::string why;
  const bool had_problem = !recorder.Finish(run.StopRequested() ? "stopped" : "finished",
                                            RunStatusText(status), status, why);
  // Reported once, at the end: a record that could not be written at the start said so then.
  if (had_problem && !why.empty()) recorder.MonitoringFileNotWritten(why);
  // The metrics do not wait for the notifications, which may take their time.
  const RunRecord finished = recorder.Snapshot();
  if (!WriteRunMetrics(run.registry, finished, why)) recorder.MonitoringFileNotWritten(why);
  // The record is whole before anyone is told: the notification command may read it. One in a
  // private folder is about to go, and is not named.
  const std::vector<RecordNotification> notifications = NotifyOfRun(
      ReadNotificationSetting(run.registry), finished,
      place.private_folder ? std::string() : recorder.path(), job_mail_to, run.stop_request);
  if (!notifications.empty() && !recorder.AddNotifications(notifications, why))
    recorder.MonitoringFileNotWritten(why);
  if (place.private_folder) recorder.RemoveRecord();
}

}  // namespace zeljob
