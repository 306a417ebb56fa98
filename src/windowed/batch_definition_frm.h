// The "Tolvaran" editor window: the job header fields, the job line grid, the menus and the
// toolbar. It wires widgets to the plain rules (header checks, job file commands) and starts
// runs, each with a monitor window of its own.
#pragma once

#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <vector>

class QKeyEvent;

#include "editor/job_file_commands.h"
#include "editor/job_line_commands.h"
#include "editor/job_line_source.h"
#include "editor/report_file_picker.h"
#include "model/job_document.h"
#include "windowed/job_line_command_hooks.h"
#include "windowed/job_line_dialog_hooks.h"
#include "windowed/job_table_model.h"

class QTableView;
class QToolBar;
class QLabel;
class QPushButton;
class QAction;

namespace zeljob {

class RunSession;
class RunMonitor;
class HelpWindow;
class JobGraphWindow;

// It is the window the job line commands act on and the job lines the job line dialog checks
// against; both go through the grid's model.
class BatchDefinitionFrm : public QMainWindow,
                           public JobLineWindow,
                           public JobLineSource,
                           private JobView {
  Q_OBJECT

 public:
  explicit BatchDefinitionFrm(QWidget* parent = nullptr);
  ~BatchDefinitionFrm() override;

  // For the job line commands: the job, the grid's model (the one writer of the table while
  // the grid shows it), the grid's current row, and marking the job changed.
  JobDocument& Document() override { return doc_; }
  JobTableModel& TableModel() { return *model_; }
  int CurrentGridRow() const;
  void SelectGridRow(std::int32_t row) override;
  void ReadAllRowsAgain() override;
  void MarkJobChanged() { doc_.JobSaved = false; }
  // Not owned; nullptr: the job line dialog's commands, the window's own.
  void SetJobLineCommandHooks(JobLineCommandHooks* hooks);

  // JobLineWindow: the header check and the grid's rows, written through its model.
  bool ValidateJobHeader() override;
  std::int32_t AppendRow(const JobLineTable::Row& row) override;
  void ReplaceRow(std::int32_t row, const JobLineTable::Row& cells) override;
  bool DeleteRow(std::int16_t row) override;
  void SortRows() override;
  Bookmark CurrentRowBookmark() const override;
  int CurrentRowPosition() const override;

  // JobLineSource: the job lines the dialog checks numbers against.
  std::int16_t Get_BatchLine_Count() const override;
  std::int32_t Get_BatchLine_Number(std::int16_t index) const override;

  // Commands (menu items, toolbar buttons, the grid's double-click).
  void NewBatch_Click();
  void OpenBatch_Click();
  void SaveBatch_Click();
  void SaveAsBatch_Click();
  void MakeBatch_Click();
  void ExecuteJob_Click();
  void Exit_Click();
  void AddBline_Click();
  void ChangeBline_Click();
  void DeleteBline_Click();
  void Help_Click();
  // View menu (batch_definition_frm_view.cpp): the picture of the job.
  void JobGraph_Click();
  JobGraphWindow* JobGraph() const;
  // The toolbar's button handler: the clicked button's key.
  void tbToolBar_ButtonClick(const QString& key);

  // Header field handlers.
  void LogFile_LostFocus();
  void UserFile_LostFocus();
  void LogFileDir_LostFocus();
  void LogFileBut_Click();
  void UserFileBut_Click();
  void LogDirBut_Click();

  // The runs started from this window, oldest first (ended ones included until exit).
  const std::vector<RunSession*>& Runs() const { return runs_; }
  RunMonitor* MonitorOf(const RunSession* run) const;
  bool AnyRunGoingOn() const;
  HelpWindow* Help() const;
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
  // Whether `key` is the shortcut of a menu command.
  bool IsMenuShortcut(const QKeyEvent& key) const;

 private:
  // JobView
  void ResetTable(const std::function<void()>& change) override;
  void ShowHeaderTexts() override;
  void ShowCaption(const std::string& caption) override;
  void FocusDescription() override;

  void BuildFields(QWidget* client);
  void BuildGrid(QWidget* client);
  void BuildMenus();
  void BuildViewMenu();
  void BuildToolBar();
  void WireHeaderFields();
  void StartRun();
  void RunEnded();
  void LayOutGrid();
  double Dpi() const;

  JobDocument doc_;
  JobFileCommands commands_{doc_, *this};
  JobTableModel* model_ = nullptr;
  JobLineDialogHooks dialog_hooks_;
  JobLineCommandHooks* hooks_ = &dialog_hooks_;
  ReportFilePicker log_file_picker_{"Log File (Administrators)"};
  ReportFilePicker user_file_picker_{"Log File (End Users)"};

  QLineEdit* BatchDescription = nullptr;
  QLineEdit* LogFile = nullptr;
  QLineEdit* UserFile = nullptr;
  QLineEdit* LogFileDir = nullptr;
  QWidget* Grid = nullptr;  // the caption and the table view
  QTableView* grid_view_ = nullptr;
  QToolBar* tbToolBar = nullptr;

  std::vector<RunSession*> runs_;
  std::vector<QPointer<RunMonitor>> monitors_;
  QPointer<HelpWindow> help_;
  QPointer<JobGraphWindow> graph_window_;
  bool exit_when_runs_end_ = false;
  double scale_ = 1.0;
};

}  // namespace zeljob
