#include "model/cls_job_line.h"

#include "model/report_time.h"

namespace zeljob {

std::atomic<std::uint64_t> clsJobLine::nr_changes_{0};

void clsJobLine::SetStartingTime() {
  StartingTime_ = ReportTimeNow();
}

void clsJobLine::SetStopTime() {
  StopTime_ = ReportTimeNow();
}

}  // namespace zeljob
