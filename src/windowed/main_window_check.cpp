// The editor window's File, "Check Job": the job as it is now, checked as `zeljob --check`
// checks a job file, in a window of its own beside the editor.
#include "engine/job_check.h"
#include "windowed/check_job_window.h"
#include "windowed/main_window.h"

namespace zeljob {

CheckJobWindow* MainWindow::CheckJob() const {
  return check_window_;
}

void MainWindow::ShowJobCheck() {
  if (check_window_ == nullptr) {
    check_window_ = new CheckJobWindow(this);
    check_window_->setAttribute(Qt::WA_DeleteOnClose);
    connect(check_window_, &CheckJobWindow::LineChosen, this,
            [this](int row) { SelectGridRow(row); });
  }
  check_window_->ShowCheck(zeljob::CheckJob(doc_, CurrentCheckSetting()));
  check_window_->show();
  check_window_->raise();
  check_window_->activateWindow();
}

}  // namespace zeljob
