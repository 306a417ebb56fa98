// The "Run History" window: the runs of the job being edited found in its log file directory,
// newest first, with each run's reports and folder, the durations of its lines against the
// run before, and a chart of the newest runs and of the chosen line's duration in each. The listing
// and the comparison are the widget-free run history's; the records are read off the window's
// thread, so the window never waits on a file.
#pragma once

#include <QWidget>
#include <string>

#include "editor/run_history.h"

class QVBoxLayout;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace zeljob {

class RunTrendChart;

class RunHistoryWindow : public QWidget {
  Q_OBJECT

 public:
  explicit RunHistoryWindow(QWidget* owner);

  // Lists the runs anew: the records below `log_dir` of `job_file` (every run there when it is
  // empty). Returns at once; the list follows when the records have been read (ListingShown).
  void ShowHistory(const std::string& log_dir, const std::string& job_file);
  // True from ShowHistory until its listing is shown.
  bool Reading() const { return reading_ != nullptr; }

  const RunHistoryListing& Listing() const { return listing_; }
  QTreeWidget* Runs() const { return runs_; }
  QTreeWidget* Lines() const { return lines_; }
  RunTrendChart* Chart() const { return chart_; }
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
  // The chosen run, as listed: Resume runs exactly the job file the listing read.
  void ResumeRequested(const zeljob::HistoryRun& run);
  void ListingShown();

 private:
  // The runs above, the lines of the chosen run below.
  void BuildLists(QVBoxLayout& layout);
  void BuildButtons(QVBoxLayout& layout);
  void ShowListing(RunHistoryListing listing, const std::string& log_dir,
                   const std::string& job_file);
  void ShowLines();
  // The chart's line: the one chosen below, matched across runs by number and retry.
  void ChartChosenLine();
  void Open(const std::string& path, const char* what);
  void UpdateButtons();
  void FitRunFolders();

  QLabel* where_ = nullptr;
  RunTrendChart* chart_ = nullptr;
  bool filling_lines_ = false;  // the lines are being listed anew: no line is chosen yet
  QTreeWidget* runs_ = nullptr;
  QTreeWidget* lines_ = nullptr;
  QPushButton* admin_ = nullptr;
  QPushButton* user_ = nullptr;
  QPushButton* folder_ = nullptr;
  QPushButton* resume_ = nullptr;
  RunHistoryListing listing_;
  QObject* reading_ = nullptr;  // the listing being read; a newer one makes an older one moot
};

}  // namespace zeljob
