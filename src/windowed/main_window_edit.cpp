// The window's editing aids around the job: undo and redo, Duplicate, the grid's filter, keys
// and tooltips, the status bar, recent jobs, dropped files and the settings kept between starts.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <filesystem>

#include "editor/grid_columns.h"
#include "editor/job_rows_change.h"
#include "editor/status_texts.h"
#include "editor/window_rescale.h"
#include "jobfile/xml_start.h"
#include "windowed/editor_settings.h"
#include "windowed/file_name_text.h"
#include "windowed/job_filter_model.h"
#include "windowed/job_undo_commands.h"
#include "windowed/main_window.h"

namespace zeljob {
namespace {

// The one local file a drag carries, or nothing.
std::optional<std::string> DroppedFile(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasUrls()) return std::nullopt;
  const QList<QUrl> urls = mime->urls();
  if (urls.size() != 1) return std::nullopt;
  return LocalFileBytes(urls.first());
}

// The file of a drag the window takes: one that may be a job file (an image or a folder is
// refused before anything is asked), as a copy, so that the source never deletes it after a
// move.
std::optional<std::string> TakenDrop(QDropEvent* event) {
  std::optional<std::string> path = DroppedFile(event->mimeData());
  if (!path || !(event->possibleActions() & Qt::CopyAction) || !NotXmlFile(*path).empty())
    return std::nullopt;
  event->setDropAction(Qt::CopyAction);
  event->accept();
  return path;
}

}  // namespace

void MainWindow::BuildStatusBar() {
  status_file_ = new QLabel(this);
  status_file_->setObjectName(QStringLiteral("StatusFile"));
  status_file_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  status_lines_ = new QLabel(this);
  status_lines_->setObjectName(QStringLiteral("StatusLines"));
  status_saved_ = new QLabel(this);
  status_saved_->setObjectName(QStringLiteral("StatusSaved"));
  statusBar()->setObjectName(QStringLiteral("StatusBar"));
  statusBar()->addWidget(status_file_, 1);
  statusBar()->addPermanentWidget(status_lines_);
  statusBar()->addPermanentWidget(status_saved_);
}

void MainWindow::RefreshStatus() {
  if (status_file_ == nullptr) return;
  std::optional<int> shown;
  if (!filter_edit_->text().isEmpty()) shown = filter_model_->rowCount();
  const zeljob::StatusTexts texts = StatusFor(doc_, shown);
  status_file_->setText(FileNameText(texts.file));
  status_lines_->setText(QString::fromStdString(texts.lines));
  status_saved_->setText(QString::fromStdString(texts.saved));
  // The caption's "[*]" marker.
  setWindowModified(texts.modified);
}

QStringList MainWindow::StatusTexts() const {
  return {status_file_->text(), status_lines_->text(), status_saved_->text()};
}

QLineEdit* MainWindow::HeaderField(int field) const {
  switch (field) {
    case 0:
      return JobDescription;
    case 1:
      return LogFile;
    case 2:
      return UserFile;
    default:
      return LogFileDir;
  }
}

void MainWindow::HeaderTextChanged(int field, const QString& text) {
  const QString before = header_texts_[field];
  header_texts_[field] = text;
  if (applying_header_) return;
  adjusting_stack_ = true;  // the field's own rule has set the saved flag
  undo_.push(new HeaderTextCommand(field, before, text,
                                   [this](int f, const QString& t) { ApplyHeaderText(f, t); }));
  adjusting_stack_ = false;
  RefreshStatus();
}

void MainWindow::ApplyHeaderText(int field, const QString& text) {
  applying_header_ = true;
  QLineEdit* edit = HeaderField(field);
  edit->setText(text);
  applying_header_ = false;
}

void MainWindow::RecordRows(const QString& text, const std::function<void()>& command) {
  const std::vector<JobLineTable::Row> before = RowsInUse(doc_.Table);
  const bool saved_before = doc_.JobSaved;
  command();
  RowsChange change = RowsChange::Between(before, doc_.Table);
  if (change.Empty()) {
    // Cancelled, refused, or nothing changed: the saved state follows the undo stack, and a
    // command that pushed no step leaves it as it was.
    doc_.JobSaved = saved_before;
    RefreshStatus();
    return;
  }
  adjusting_stack_ = true;  // the command has set the saved flag by its own rules
  undo_.push(
      new RowsCommand(text, std::move(change), doc_.Table, *model_, [this](std::int32_t row) {
        SelectGridRow(
            std::min<std::int32_t>(row, std::max<std::int32_t>(model_->rowCount() - 1, 0)));
      }));
  adjusting_stack_ = false;
}

void MainWindow::StackIndexChanged() {
  // Undo or redo: the job is saved exactly when it is back at the state last saved or opened.
  if (!adjusting_stack_) doc_.JobSaved = undo_.isClean();
  RefreshStatus();
}

void MainWindow::CommandDone() {
  // A save or an open leaves the job as its file holds it: that is the clean state now.
  if (doc_.JobSaved && !undo_.isClean()) {
    adjusting_stack_ = true;
    undo_.setClean();
    adjusting_stack_ = false;
  }
  RefreshStatus();
}

void MainWindow::JobReplaced() {
  // A new job is a new history; the old job's steps would act on rows that are gone.
  adjusting_stack_ = true;
  undo_.clear();
  adjusting_stack_ = false;
  for (int f = 0; f < 4; ++f) header_texts_[f] = HeaderField(f)->text();
  RefreshStatus();
}

void MainWindow::FileBound(const std::string& path) {
  recent_.Add(path);
  EditorSettings::SetRecentJobs(recent_.Paths());
  EditorSettings::SetLastJobFolder(commands_.LastFolder());
  RebuildRecentMenu();
  RefreshStatus();
}

void MainWindow::UndoChange() {
  undo_.undo();
}

void MainWindow::RedoChange() {
  undo_.redo();
}

void MainWindow::DuplicateJobLine() {
  RecordRows(QStringLiteral("Duplicate Job Line"), [this] { zeljob::DuplicateJobLine(*this); });
}

void MainWindow::FocusLineFilter() {
  filter_edit_->setFocus(Qt::ShortcutFocusReason);
  filter_edit_->selectAll();
}

void MainWindow::RebuildRecentMenu() {
  recent_menu_->clear();
  const std::vector<std::string> captions = recent_.Captions(
      [](const std::string& path) { return std::filesystem::is_regular_file(path); });
  for (std::size_t i = 0; i < captions.size(); ++i) {
    QAction* action = recent_menu_->addAction(FileNameText(captions[i]));
    action->setObjectName(QStringLiteral("RecentJob%1").arg(i + 1));
    action->setData(FileNameText(recent_.Paths()[i]));
    const int index = static_cast<int>(i);
    connect(action, &QAction::triggered, this, [this, index] {
      OpenRecentJob(index);
      CommandDone();
    });
  }
  recent_menu_->setEnabled(!captions.empty());
}

void MainWindow::OpenRecentJob(int index) {
  if (index < 0 || index >= static_cast<int>(recent_.Paths().size())) return;
  // A copy: a successful open reorders the list.
  const std::string path = recent_.Paths()[static_cast<std::size_t>(index)];
  commands_.OpenJobFile(path);
  RebuildRecentMenu();  // a file that went missing is marked now
}

bool MainWindow::OpenDroppedFile(const std::string& path) {
  const bool opened = commands_.OpenJobFile(path);
  CommandDone();
  return opened;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!TakenDrop(event)) event->ignore();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (!TakenDrop(event)) event->ignore();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const std::optional<std::string> path = TakenDrop(event);
  if (!path) {
    event->ignore();
    return;
  }
  // The drag's source waits for the drop to end: the save question and Open come after it.
  const std::string file = *path;
  QMetaObject::invokeMethod(
      this, [this, file] { OpenDroppedFile(file); }, Qt::QueuedConnection);
}

bool MainWindow::GridKey(const QKeyEvent& key) {
  if (key.modifiers() & ~Qt::KeypadModifier) return false;
  switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
      ChangeJobLine();
      break;
    case Qt::Key_Delete:
      DeleteJobLine();
      break;
    default:
      return false;
  }
  CommandDone();
  return true;
}

QString MainWindow::CutShortText(const QModelIndex& view_index) const {
  if (!view_index.isValid()) return {};
  const QString text = view_index.data(Qt::DisplayRole).toString();
  // The room the view's item gives the text: the column less the cell's margins.
  const int margin = grid_view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) * 2 + 2;
  const int room = grid_view_->columnWidth(view_index.column()) - margin;
  return grid_view_->fontMetrics().horizontalAdvance(text) > room ? text : QString();
}

void MainWindow::RestoreSettings() {
  const QByteArray geometry = EditorSettings::WindowGeometry();
  if (!geometry.isEmpty() && restoreGeometry(geometry) && !isMaximized() && !isFullScreen()) {
    // Pixels saved at another font or dpi: the window keeps its room around the layout.
    const QRect g = this->geometry();
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect room = s ? s->availableGeometry() : g;
    const ScreenBox box = RescaleWindow(
        {g.x(), g.y(), g.width(), g.height()}, EditorSettings::WindowScale(), Dpi() * scale_,
        minimumWidth(), minimumHeight(), {room.x(), room.y(), room.width(), room.height()});
    setGeometry(box.left, box.top, box.width, box.height);
  }
  const QList<int> stored = EditorSettings::ColumnWidths();
  std::vector<int> design;
  for (int c = 0; c < JobTableModel::kGridColumns; ++c)
    design.push_back(Px(JobTableModel::ColumnWidthTwips(c)));
  const std::vector<int> widths = RememberedGridColumns(
      std::vector<int>(stored.begin(), stored.end()), design, CaptionWidths());
  if (!widths.empty()) {
    for (int c = 0; c < JobTableModel::kGridColumns - 1; ++c)
      grid_view_->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
  }
  recent_ = RecentJobs(EditorSettings::RecentJobs());
  commands_.SetLastFolder(EditorSettings::LastJobFolder());
  RebuildRecentMenu();
}

void MainWindow::SaveSettings() {
  EditorSettings::SetWindowGeometry(saveGeometry());
  EditorSettings::SetWindowScale(Dpi() * scale_);
  // Only widths the user chose are kept: fitted ones are fitted again to the next window.
  QList<int> widths;
  if (columns_by_user_)
    for (int c = 0; c < JobTableModel::kGridColumns; ++c) widths << grid_view_->columnWidth(c);
  EditorSettings::SetColumnWidths(widths);
}

}  // namespace zeljob
