// The window that follows one run started from the editor: each job line of the run with its
// state and times, the elapsed time, a Stop button, and at the end the result with buttons
// that open the two reports and the run folder.
#pragma once

#include <QTimer>
#include <QWidget>

#include "editor/row_follower.h"
#include "editor/run_progress.h"

class QCloseEvent;
class QLabel;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace zeljob {

class RunProgressModel;
class RunSession;

class RunMonitor : public QWidget {
  Q_OBJECT

 public:
  // The rows it opens with room for, at any font (fewer where the screen is too small).
  static constexpr int kRowsShown = 10;

  RunMonitor(RunSession& session, QWidget* owner);
  RunSession& Session() const { return session_; }

  // "Elapsed 00:01:05; 3 of 5 lines done, 1 running", the result line and the executor line under
  // the heading, as shown.
  QString ElapsedText() const;
  QString ResultText() const;
  QString ExecutorText() const;
  // "Run folder: /..." once the run has its folder.
  QString RunFolderText() const;

 signals:
  // "Run Failed Lines Again": resume the run of this record.
  void RunFailedLinesAgain(const QString& record);
  void Closed();  // the user or the program closed the window; the run may still go on

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The constructor's steps, top to bottom of the window, then the wiring and the first size.
  void BuildHeading(QVBoxLayout& layout);
  void BuildLineTable(QVBoxLayout& layout);
  void SizeLineColumns();
  void BuildResultLabels(QVBoxLayout& layout);
  void BuildButtons(QVBoxLayout& layout);
  void ConnectButtons();
  void ConnectSession();
  // Ten rows and every column, within 90 % of the owner's screen.
  void SizeWithinScreen(const QVBoxLayout& layout, const QWidget* owner);
  void Refresh();
  void ShowTitle();
  void ShowEnd();
  // The line's log file in a read-only window of its own.
  void ShowLineLog(const MonitorLine& line);
  void UpdateStopButton();
  // Keeps the first running line in view, unless the user looks elsewhere.
  void FollowRunningLine();
  int RowsInView() const;
  // A start or end column that shows a date in `row` gets the room for it.
  void WidenForDates(int row);
  // A report or the run folder, a relative path taken from the run's working folder.
  void Open(const std::string& path, const char* what) const;

  RunSession& session_;
  RunProgressModel* model_;
  QTableView* lines_;
  QLabel* executor_;
  QLabel* run_folder_path_;
  QLabel* elapsed_;
  QLabel* result_;
  QLabel* notes_;
  bool ending_ = false;  // "End Running Lines" was pressed
  QPushButton* stop_;
  QPushButton* admin_report_;
  QPushButton* user_report_;
  QPushButton* run_folder_;
  QPushButton* run_again_;
  QTimer tick_;
  RowFollower follower_;
  int dated_width_ = 0;
  bool following_scroll_ = false;  // the view moves because FollowRunningLine moved it
};

}  // namespace zeljob
