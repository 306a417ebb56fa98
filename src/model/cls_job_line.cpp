#include "model/cls_job_line.h"

#include "model/report_time.h"

namespace zeljob {

void clsJobLine::SetStartingTime() {
  StartingTime_ = ReportTimeNow();
}

void clsJobLine::SetStopTime() {
  StopTime_ = ReportTimeNow();
}

}  // namespace zeljob
