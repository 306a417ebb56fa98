/*
 * Each call replaces the whole stamp, so its text and instant change together.
 */
#include "model/cls_job_line.h"

namespace zeljob {

void clsJobLine::SetStartingTime() {
  Starting_ = ReportStamp::Now();
}

void clsJobLine::SetStopTime() {
  Stop_ = ReportStamp::Now();
}

}  // namespace zeljob
