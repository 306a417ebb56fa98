// The window's handlers: header fields, job file and job line commands, Execute and closing, help.
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QToolTip>

#include "editor/folder_picker.h"
#include "editor/header_rules.h"
#include "editor/make_launcher.h"
#include "platform/message_box.h"
#include "windowed/child_reaper.h"
#include "windowed/file_name_text.h"
#include "windowed/help_window.h"
#include "windowed/job_line_dialog.h"
#include "windowed/main_window.h"
#include "windowed/run_monitor.h"
#include "windowed/run_session.h"

#include "platform/program_paths.h"
#include "util/text_rules.h"

namespace zeljob {

void MainWindow::WireHeaderFields() {
  auto text_of = [](const QString& text) { return text.toStdString(); };
  // The paths keep bytes that are not UTF-8 (a name a picker chose).
  auto path_of = [](const QString& text) { return FileNameBytes(text); };
  connect(JobDescription, &QLineEdit::textChanged, this, [this, text_of](const QString& t) {
    doc_.JobDescription = text_of(t);
    doc_.JobSaved = false;
    HeaderTextChanged(0, t);
  });
  connect(LogFile, &QLineEdit::textChanged, this, [this, path_of](const QString& t) {
    doc_.LogFile = path_of(t);
    doc_.JobSaved = false;
    HeaderTextChanged(1, t);
  });
  connect(UserFile, &QLineEdit::textChanged, this, [this, path_of](const QString& t) {
    doc_.UserFile = path_of(t);
    doc_.JobSaved = false;
    HeaderTextChanged(2, t);
  });
  // Typing a folder does not mark the job unsaved.
  connect(LogFileDir, &QLineEdit::textChanged, this, [this, path_of](const QString& t) {
    doc_.LogFileDir = path_of(t);
    HeaderTextChanged(3, t);
  });
  connect(MaxParallelLines, &QLineEdit::textChanged, this, [this, text_of](const QString& t) {
    doc_.MaxParallelLines = text_of(t);
    doc_.JobSaved = false;
    RefreshStatus();
  });
  connect(NotifyMailTo, &QLineEdit::textChanged, this, [this, text_of](const QString& t) {
    doc_.NotifyMailTo = text_of(t);
    doc_.JobSaved = false;
    RefreshStatus();
  });
  for (QLineEdit* edit :
       {JobDescription, LogFile, UserFile, LogFileDir, MaxParallelLines, NotifyMailTo})
    edit->installEventFilter(this);
  WireRunUpkeepFields();
  connect(findChild<QPushButton*>(QStringLiteral("LogFileBut")), &QPushButton::clicked, this,
          [this] { PickLogFile(); });
  connect(findChild<QPushButton*>(QStringLiteral("UserFileBut")), &QPushButton::clicked, this,
          [this] { PickUserFile(); });
  connect(findChild<QPushButton*>(QStringLiteral("LogDirBut")), &QPushButton::clicked, this,
          [this] { PickLogFileDir(); });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride &&
      IsMenuShortcut(*static_cast<QKeyEvent*>(event))) {
    // The menus' keys are the window's also in a header field, which would otherwise take
    // Shift+Ins, Ctrl+A, Shift+Del and Ctrl+E for pasting, selecting, cutting and moving.
    event->ignore();
    return true;
  }
  if (grid_view_ != nullptr && watched == grid_view_->viewport() && event->type() == QEvent::Resize)
    FitGridColumns();  // also when a scroll bar comes or goes
  if (grid_view_ != nullptr && watched == grid_view_->viewport() &&
      event->type() == QEvent::MouseButtonDblClick) {
    // Anywhere in the grid, also below its rows: Change works on the current row.
    ChangeJobLine();
    CommandDone();
    return true;
  }
  if (grid_view_ != nullptr && watched == grid_view_->viewport() &&
      event->type() == QEvent::ToolTip) {
    // The whole text of a cut-short cell (the grid's text: a password stays masked).
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = grid_view_->indexAt(help->pos());
    const QString text = CutShortText(index);
    if (text.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), text, grid_view_->viewport(),
                         grid_view_->visualRect(index));
    return true;
  }
  if (watched == filter_edit_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
      static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
    // Escape clears the filter; in an empty one it goes back to the grid.
    if (filter_edit_->text().isEmpty())
      grid_view_->setFocus(Qt::ShortcutFocusReason);
    else
      filter_edit_->clear();
    return true;
  }
  if (grid_view_ != nullptr && watched == grid_view_ && event->type() == QEvent::KeyPress &&
      GridKey(*static_cast<QKeyEvent*>(event)))
    return true;
  if (event->type() == QEvent::FocusOut) {
    // Only the user leaving the field: not a menu opening or another window coming up.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
      if (watched == LogFile) CheckLogFileName();
      if (watched == UserFile) CheckUserFileName();
      if (watched == LogFileDir) CheckLogFileDir();
      if (watched == MaxParallelLines) CheckMaxParallelLines(doc_.MaxParallelLines);
      CheckRunUpkeepField(watched);
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::IsMenuShortcut(const QKeyEvent& key) const {
  const QKeySequence pressed(key.keyCombination());
  for (const QMenu* menu : menuBar()->findChildren<QMenu*>()) {
    for (const QAction* action : menu->actions()) {
      if (action->shortcuts().contains(pressed)) return true;
    }
  }
  return false;
}

void MainWindow::CheckLogFileName() {
  if (!TrimBlanks(doc_.LogFile).empty()) CheckReportFileName(doc_.LogFile);
}

void MainWindow::CheckUserFileName() {
  if (!TrimBlanks(doc_.UserFile).empty()) CheckReportFileName(doc_.UserFile);
}

void MainWindow::CheckLogFileDir() {
  CheckLogDirectoryOnLeave(doc_.LogFileDir);
}

void MainWindow::PickLogFile() {
  if (const auto chosen = log_file_picker_.Pick(doc_.LogFile))
    LogFile->setText(FileNameText(*chosen));
  doc_.JobSaved = false;
  RefreshStatus();
  LogFile->setFocus(Qt::OtherFocusReason);
}

void MainWindow::PickUserFile() {
  if (const auto chosen = user_file_picker_.Pick(doc_.UserFile))
    UserFile->setText(FileNameText(*chosen));
  doc_.JobSaved = false;
  RefreshStatus();
  UserFile->setFocus(Qt::OtherFocusReason);
}

void MainWindow::PickLogFileDir() {
  std::string start = doc_.LogFileDir;
  if (TrimBlanks(start).empty()) start = DefaultLogFolder();
  const std::string chosen = BrowseForFolder(start, "Log file directory");
  // The start folder stays in the field (without its trailing '/') even when cancelled.
  LogFileDir->setText(FileNameText(TrimBlanks(chosen).empty() ? start : chosen));
  doc_.JobSaved = false;
  RefreshStatus();
  LogFileDir->setFocus(Qt::OtherFocusReason);
}

void MainWindow::NewJob() {
  commands_.NewJob();
}

void MainWindow::OpenJob() {
  commands_.OpenJob();
}

void MainWindow::SaveJob() {
  commands_.SaveJob();
}

void MainWindow::SaveJobAs() {
  commands_.SaveJobAs();
}

void MainWindow::MakeLauncher() {
  zeljob::MakeLauncher(doc_);
}

// The dialog lives for one command, a child of the window; it checks numbers against this
// window's job lines and picks files in its log folder, and the window's memory carries what it
// remembers to the next command.
void MainWindow::WithJobLineDialog(const std::function<void(JobLineDialogPort&)>& command) {
  if (stand_in_dialog_ != nullptr) {
    command(*stand_in_dialog_);
    return;
  }
  JobLineDialog dialog(this, dialog_memory_, *this);
  dialog.SetLogFileDirSource([this] { return doc_.LogFileDir; });
  command(dialog);
}

void MainWindow::AddJobLine() {
  RecordRows(QStringLiteral("Add Job Line"), [this] {
    WithJobLineDialog([this](JobLineDialogPort& dialog) { zeljob::AddJobLine(*this, dialog); });
  });
}

void MainWindow::ChangeJobLine() {
  RecordRows(QStringLiteral("Change Job Line"), [this] {
    WithJobLineDialog([this](JobLineDialogPort& dialog) { zeljob::ChangeJobLine(*this, dialog); });
  });
}

void MainWindow::DeleteJobLine() {
  RecordRows(QStringLiteral("Delete Job Line"), [this] { zeljob::DeleteJobLine(*this); });
}

void MainWindow::ShowHelp() {
  if (!help_) {
    help_ = new HelpWindow(this);
    // Over the editor it helps with, not wherever the window system puts a new window.
    help_->move(geometry().center() - help_->rect().center());
  }
  help_->ShowContext(150);
}

void MainWindow::ShowAbout() {
  Message about{std::string("ZelJob ") + ZELJOB_VERSION, "About ZelJob", MsgButtons::Ok,
                MsgIcon::Information, std::nullopt};
  about.detail = "Defines and runs data-warehouse extraction jobs.\nQt " + std::string(qVersion()) +
                 " (built with Qt " QT_VERSION_STR ")";
  ShowMessage(about);
}

void MainWindow::ExecuteJob() {
  if (commands_.ConfirmExecute()) StartRun();
}

}  // namespace zeljob
