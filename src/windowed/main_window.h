// The "Tolvaran" editor window: the job header fields, the job line grid, the menus and the
// toolbar. It wires widgets to the plain rules (header checks, job file commands) and starts
// runs, each with a monitor window of its own.
#pragma once

#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QUndoStack>
#include <initializer_list>
#include <memory>
#include <vector>

class QKeyEvent;

#include "editor/job_file_commands.h"
#include "editor/job_line_commands.h"
#include "editor/job_line_dialog_memory.h"
#include "editor/job_line_source.h"
#include "editor/recent_jobs.h"
#include "editor/report_file_picker.h"
#include "engine/run_timings.h"
#include "model/job_document.h"
#include "windowed/job_table_model.h"

class QTableView;
class QToolBar;
class QLabel;
class QPushButton;
class QAction;
class QMenu;
class QVBoxLayout;

namespace zeljob {

class RunSession;
struct RunInput;
class RunMonitor;
class HelpWindow;
class JobFilterModel;
class JobGraphWindow;
class CheckJobWindow;
class RunHistoryWindow;
struct HistoryRun;
class ChildReaper;

// It is the window the job line commands act on and the job lines the job line dialog checks
// against; both go through the grid's model.
class MainWindow : public QMainWindow, public JobLineWindow, public JobLineSource, private JobView {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // For the job line commands: the job, the grid's model (the one writer of the table while
  // the grid shows it) and the grid's current row.
  JobDocument& Document() override { return doc_; }
  JobTableModel& TableModel() { return *model_; }
  void SelectGridRow(std::int32_t row) override;
  void ReadAllRowsAgain() override;
  // A stand-in that Add and Change Job Line fill and read instead of showing "Job Line Details",
  // for the benchmark that times the commands without a modal dialog; nullptr: the dialog.
  void SetStandInJobLineDialog(JobLineDialogPort* dialog) { stand_in_dialog_ = dialog; }

  // JobLineWindow: the header check and the grid's rows, written through its model.
  bool ValidateJobHeader() override;
  std::int32_t AppendRow(const JobLineTable::Row& row) override;
  void ReplaceRow(std::int32_t row, const JobLineTable::Row& cells) override;
  bool DeleteRow(std::int16_t row) override;
  void SortRows() override;
  Bookmark CurrentRowBookmark() const override;
  int CurrentRowPosition() const override;

  // JobLineSource: the job lines the dialog checks numbers against.
  std::int16_t LineCount() const override;
  std::int32_t LineNumberAt(std::int16_t index) const override;
  JobSpec Spec() const override;

  // Commands (menu items, toolbar buttons, the grid's double-click).
  void NewJob();
  void OpenJob();
  void SaveJob();
  void SaveJobAs();
  void MakeLauncher();
  void ExecuteJob();
  // File "Resume Run ...", the monitor's "Run Failed Lines Again" and Run History's "Resume Run"
  // (main_window_resume.cpp): the run of a record resumed in a new monitor.
  void ResumeChosenRun();
  void ResumeRun(const std::string& record_or_folder);
  void ResumeListedRun(const HistoryRun& listed);
  void ExitEditor();
  void AddJobLine();
  void ChangeJobLine();
  void DeleteJobLine();
  void ShowHelp();
  void ShowAbout();  // Help, "About ZelJob": the version, the program's and Qt's
  void DuplicateJobLine();
  void UndoChange();
  void RedoChange();
  void FocusLineFilter();  // the focus into "Filter job lines"
  // Opens the recent job of that place in the list (0 the newest), after the save question.
  void OpenRecentJob(int index);
  // Opens a job file without the Open dialog, as a drop does: the save question first.
  bool OpenDroppedFile(const std::string& path);
  // View menu (main_window_view.cpp): the picture of the job and its runs.
  void ShowJobGraph();
  void ShowRunHistory();
  JobGraphWindow* JobGraph() const;
  void ShowJobCheck();
  CheckJobWindow* CheckJob() const;
  RunHistoryWindow* RunHistory() const;

  // Header field handlers.
  void CheckLogFileName();
  void CheckUserFileName();
  void CheckLogFileDir();
  void PickLogFile();
  void PickUserFile();
  void PickLogFileDir();

  // The runs started from this window, oldest first; one that is over (the lines it left
  // running included) goes once its monitor is closed.
  const std::vector<RunSession*>& Runs() const { return runs_; }
  // The grace times and pauses of the runs started from now on: the usual ones unless set (a
  // test that only waits them out sets short ones).
  void SetRunTimings(const RunTimings& timings) { run_timings_ = timings; }
  RunMonitor* MonitorOf(const RunSession* run) const;
  bool AnyRunGoingOn() const;
  HelpWindow* Help() const;
  QUndoStack& UndoStack() { return undo_; }
  const RecentJobs& Recent() const { return recent_; }
  // The grid cell's whole text when the column is too narrow for it; else empty.
  QString CutShortText(const QModelIndex& view_index) const;
  // The status bar's texts: file, job lines, saved state.
  QStringList StatusTexts() const;
  // Twips to pixels for this window: the screen's dpi, and a factor above 1 when the font
  // needs more room than the design gave its labels.
  int Px(int twips) const;
  double DesignScale() const { return scale_; }

 signals:
  // The editor is done: the window closed, after the runs that were stopped have ended.
  void EditorClosed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // Whether `key` is the shortcut of a menu command.
  bool IsMenuShortcut(const QKeyEvent& key) const;

 private:
  // JobView
  void ResetTable(const std::function<void()>& change) override;
  void ShowHeaderTexts() override;
  void ShowCaption(const std::string& caption) override;
  void FocusDescription() override;
  void JobReplaced() override;
  void FileBound(const std::string& path) override;

  void BuildFields(QWidget* client);
  // "If Still Running", "Keep Runs" and "Keep Days" on a row of their own, wired to the document
  // (main_window_upkeep.cpp).
  void BuildRunUpkeepFields(QWidget* client);
  void WireRunUpkeepFields();
  void CheckRunUpkeepField(QObject* watched);
  void BuildGrid(QWidget* client);
  void BuildGridView(QVBoxLayout& layout);
  // The scroll bars and the status bar follow the rows the grid shows.
  void FollowGridRows();
  // A menu item; one without a command is a separator.
  struct MenuItem {
    const char* name;
    const char* caption;
    QKeySequence shortcut;
    void (MainWindow::*command)();
    QKeySequence second_shortcut = {};
  };
  QMenu* AddMenu(const char* name, const char* caption, std::initializer_list<MenuItem> items);
  void BuildMenus();
  void BuildViewMenu();
  // View, "Runs" (main_window_runs.cpp): the monitor of each run of this editor.
  void BuildRunsMenu();
  void FillRunsMenu(QMenu& menu);
  void ShowMonitor(const RunSession* run);
  // Draws the graph window's picture anew (or marks it out of date) after each change of rows.
  void FollowJobInGraph();
  void BuildToolBar();
  void WireHeaderFields();
  void StartRun();
  void StartRun(RunInput input);
  void RunEnded();
  void ReleaseRunsLater();
  void ReleaseEndedRuns();
  void LayOutClient();
  // The grid's columns share its width (main_window_grid.cpp) until the user sizes one.
  void FitGridColumns();
  // What each grid column's caption needs in the header's font, on its two lines.
  std::vector<int> CaptionWidths() const;
  double Dpi() const;
  void BuildStatusBar();
  // Runs a job line command and records what it changed as one undo step.
  void RecordRows(const QString& text, const std::function<void()>& command);
  // Runs a job line command on "Job Line Details" (or the stand-in).
  void WithJobLineDialog(const std::function<void(JobLineDialogPort&)>& command);
  void HeaderTextChanged(int field, const QString& text);
  void ApplyHeaderText(int field, const QString& text);
  void StackIndexChanged();
  // After a command: a save makes the undo stack clean; the status bar follows.
  void CommandDone();
  void RefreshStatus();
  void RebuildRecentMenu();
  void RestoreSettings();
  void SaveSettings();
  bool GridKey(const QKeyEvent& key);
  QLineEdit* HeaderField(int field) const;

  JobDocument doc_;
  JobFileCommands commands_{doc_, *this};
  JobTableModel* model_ = nullptr;
  JobLineDialogMemory dialog_memory_;  // what "Job Line Details" keeps from one use to the next
  JobLineDialogPort* stand_in_dialog_ = nullptr;
  ReportFilePicker log_file_picker_{"Log File (Administrators)"};
  ReportFilePicker user_file_picker_{"Log File (End Users)"};

  QLineEdit* JobDescription = nullptr;
  QLineEdit* LogFile = nullptr;
  QLineEdit* UserFile = nullptr;
  QLineEdit* LogFileDir = nullptr;
  QLineEdit* MaxParallelLines = nullptr;
  QLineEdit* NotifyMailTo = nullptr;
  QLineEdit* IfStillRunning = nullptr;
  QLineEdit* KeepRuns = nullptr;
  QLineEdit* KeepDays = nullptr;
  QWidget* Grid = nullptr;  // the caption and the table view
  QTableView* grid_view_ = nullptr;
  QToolBar* tool_bar_ = nullptr;
  JobFilterModel* filter_model_ = nullptr;
  QLineEdit* filter_edit_ = nullptr;
  QLabel* status_file_ = nullptr;
  QLabel* status_lines_ = nullptr;
  QLabel* status_saved_ = nullptr;
  QMenu* recent_menu_ = nullptr;
  QUndoStack undo_;
  RecentJobs recent_;
  QString header_texts_[4];  // what each header field showed before its last change
  bool applying_header_ = false;
  bool adjusting_stack_ = false;

  ChildReaper* reaper_ = nullptr;
  std::vector<RunSession*> runs_;
  RunTimings run_timings_;
  std::vector<QPointer<RunMonitor>> monitors_;
  QPointer<HelpWindow> help_;
  QPointer<JobGraphWindow> graph_window_;
  bool graph_redraw_pending_ = false;
  QPointer<CheckJobWindow> check_window_;
  QPointer<RunHistoryWindow> history_window_;
  bool exit_when_runs_end_ = false;
  bool columns_by_user_ = false;  // a column was sized by hand (or remembered so)
  bool fitting_columns_ = false;
  double scale_ = 1.0;
};

}  // namespace zeljob
