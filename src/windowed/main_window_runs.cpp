// The editor window's runs: each started with a monitor of its own, kept while it goes on
// (also when its monitor is closed, which View, "Runs" shows again), and stopped, with the
// lines it still runs, before the editor exits.
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>

#include "platform/message_box.h"
#include "windowed/child_reaper.h"
#include "windowed/help_window.h"
#include "windowed/main_window.h"
#include "windowed/run_monitor.h"
#include "windowed/run_session.h"

namespace zeljob {

void MainWindow::StartRun() {
  StartRun(RunInput::Of(doc_));
}

void MainWindow::StartRun(RunInput input) {
  input.timings = run_timings_;
  auto* run = new RunSession(std::move(input));
  runs_.push_back(run);
  auto* monitor = new RunMonitor(*run, this);
  monitors_.emplace_back(monitor);
  connect(monitor, &RunMonitor::RunFailedLinesAgain, this,
          [this](const QString& record) { ResumeRun(record.toStdString()); });
  connect(run, &RunSession::Ended, this, [this] { reaper_->RunEnded(); });
  connect(run, &RunSession::Finished, this, [this] {
    RunEnded();
    ReleaseRunsLater();
  });
  connect(monitor, &RunMonitor::Closed, this, [this] { ReleaseRunsLater(); });
  monitor->show();
  run->Start();
}

void MainWindow::BuildRunsMenu() {
  auto* view = findChild<QMenu*>(QStringLiteral("ViewMenu"));
  if (view == nullptr) return;
  view->addSeparator();
  QMenu* runs = view->addMenu(QStringLiteral("&Runs"));
  runs->setObjectName(QStringLiteral("RunsMenu"));
  runs->menuAction()->setObjectName(QStringLiteral("Runs"));
  // Filled as it opens: the runs change while the menu is closed.
  connect(runs, &QMenu::aboutToShow, this, [this, runs] { FillRunsMenu(*runs); });
}

void MainWindow::FillRunsMenu(QMenu& menu) {
  menu.clear();
  int n = 0;
  for (RunSession* run : runs_) {
    RunMonitor* monitor = MonitorOf(run);
    if (monitor == nullptr) continue;
    QString text = monitor->windowTitle();
    if (run->Busy()) text += QStringLiteral(" (running)");
    QAction* item = menu.addAction(text);
    item->setObjectName(QStringLiteral("RunEntry%1").arg(n++));
    connect(item, &QAction::triggered, this, [this, run] { ShowMonitor(run); });
  }
  if (n == 0) menu.addAction(QStringLiteral("No run of this editor goes on"))->setEnabled(false);
}

void MainWindow::ShowMonitor(const RunSession* run) {
  RunMonitor* monitor = MonitorOf(run);
  if (monitor == nullptr) return;
  monitor->show();
  monitor->raise();
  monitor->activateWindow();
}

void MainWindow::ReleaseRunsLater() {
  // Not from inside the signal of the run or the monitor that is to go.
  QMetaObject::invokeMethod(
      this, [this] { ReleaseEndedRuns(); }, Qt::QueuedConnection);
}

void MainWindow::ReleaseEndedRuns() {
  // A run whose monitor is closed and that is over, the lines it left running included, goes
  // with its copy of the job; its monitor first, which shows the run.
  for (auto it = runs_.begin(); it != runs_.end();) {
    RunSession* run = *it;
    RunMonitor* monitor = MonitorOf(run);
    if (run->Busy() || (monitor != nullptr && monitor->isVisible())) {
      ++it;
      continue;
    }
    delete monitor;
    delete run;
    it = runs_.erase(it);
  }
  std::erase_if(monitors_, [](const QPointer<RunMonitor>& m) { return m.isNull(); });
}

RunMonitor* MainWindow::MonitorOf(const RunSession* run) const {
  for (const QPointer<RunMonitor>& m : monitors_)
    if (m && &m->Session() == run) return m;
  return nullptr;
}

bool MainWindow::AnyRunGoingOn() const {
  for (const RunSession* run : runs_)
    if (run->Busy()) return true;
  return false;
}

void MainWindow::RunEnded() {
  if (exit_when_runs_end_ && !AnyRunGoingOn()) {
    exit_when_runs_end_ = false;
    for (const QPointer<RunMonitor>& m : monitors_)
      if (m) m->close();
    if (help_) help_->close();
    SaveSettings();
    hide();
    emit EditorClosed();
  }
}

void MainWindow::ExitEditor() {
  close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (exit_when_runs_end_) return;  // already waiting for the runs to end
  if (!commands_.MayClose()) return;
  if (AnyRunGoingOn()) {
    Message ask{"A job is still running. Stop it and exit ?", "Exit", MsgButtons::YesNo,
                MsgIcon::Exclamation, std::nullopt};
    ask.detail =
        "Yes stops every run as Stop does, ends the job lines that still run as End Running "
        "Lines does (SIGTERM, SIGKILL 10 s later), lets each run finish its reports and its run "
        "record, and only then closes the editor.";
    if (ShowMessage(ask) != MsgAnswer::Yes) return;
    exit_when_runs_end_ = true;
    setEnabled(false);
    for (RunSession* run : runs_) run->StopAndEndLines();
    return;
  }
  for (const QPointer<RunMonitor>& m : monitors_)
    if (m) m->close();
  if (help_) help_->close();
  SaveSettings();
  event->accept();
  emit EditorClosed();
}

}  // namespace zeljob
