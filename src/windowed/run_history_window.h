// The "Run History" window: the runs of the job being edited found in its log file directory,
// newest first, with each run's reports and folder, and the durations of its lines against the
// run before. The listing and the comparison are the widget-free run history's.
#pragma once

#include <QWidget>
#include <string>

#include "editor/run_history.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace zeljob {

class RunHistoryWindow : public QWidget {
  Q_OBJECT

 public:
  explicit RunHistoryWindow(QWidget* owner);

  // Lists the runs anew: the records below `log_dir` of `job_file` (every run there when it is
  // empty).
  void ShowHistory(const std::string& log_dir, const std::string& job_file);

  const RunHistoryListing& Listing() const { return listing_; }
  QTreeWidget* Runs() const { return runs_; }
  QTreeWidget* Lines() const { return lines_; }
  // The run whose lines are shown, or -1.
  int SelectedRun() const;
  void SelectRun(int index);

  void OpenAdminReport();
  void OpenUserReport();
  void OpenRunFolder();
  // Asks for the chosen run to be resumed, as File "Resume Run ..." would resume its record.
  void ResumeRun();

 signals:
  void RefreshRequested();
  void ResumeRequested(const QString& record_path);

 private:
  void ShowLines();
  void Open(const std::string& path);
  void UpdateButtons();
  void FitRunFolders();

  QLabel* where_ = nullptr;
  QTreeWidget* runs_ = nullptr;
  QTreeWidget* lines_ = nullptr;
  QPushButton* admin_ = nullptr;
  QPushButton* user_ = nullptr;
  QPushButton* folder_ = nullptr;
  QPushButton* resume_ = nullptr;
  RunHistoryListing listing_;
};

}  // namespace zeljob
