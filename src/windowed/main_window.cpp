// Building the window: the fields, the grid, the menus and the toolbar from the design tables.
#include "windowed/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "editor/header_rules.h"
#include "editor/window_layout.h"
#include "model/twips.h"
#include "windowed/child_reaper.h"
#include "windowed/file_name_text.h"
#include "windowed/help_window.h"
#include "windowed/job_filter_model.h"
#include "windowed/palette_colours.h"
#include "windowed/run_monitor.h"
#include "windowed/run_session.h"

namespace zeljob {
namespace {

// The toolbar sits above the client area here; the design's tops include its 420 twips.
constexpr int kToolBarTwips = 420;
constexpr int kClientWidthTwips = 9915;
// Rows below the design's four header fields: "Max. Parallel Lines", "Notify (Mail)", then "If
// Still Running" with "Keep Runs" and "Keep Days".
constexpr int kHeaderRowTwips = 3 * 390;
constexpr int kClientHeightTwips = 6240 + kHeaderRowTwips;
constexpr int kGridLeft = 150;
constexpr int kGridTop = 2250 + kHeaderRowTwips;

QIcon WindowIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0x2e, 0x7d, 0x32));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(1, 1, 30, 30, 6, 6);
  p.setPen(Qt::white);
  QFont font = p.font();
  font.setBold(true);
  font.setPixelSize(22);
  p.setFont(font);
  p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("Z"));
  return QIcon(pixmap);
}

// The fallback of "list-add": no standard pixmap of the style says "add".
QIcon PlusIcon() {
  QPixmap pixmap(24, 24);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x2e, 0x7d, 0x32), 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(12, 4, 12, 20);
  p.drawLine(4, 12, 20, 12);
  return QIcon(pixmap);
}

QIcon ThemedIcon(const char* theme_name, const QIcon& fallback) {
  return QIcon::fromTheme(QString::fromLatin1(theme_name), fallback);
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("MainWindow"));
  setWindowIcon(WindowIcon());
  model_ = new JobTableModel(doc_.Table, this);
  filter_model_ = new JobFilterModel(*model_, this);
  reaper_ = &ChildReaper::ForApplication();
  setAcceptDrops(true);  // a job file dropped on the window is opened
  // The design's labels fit its small font; a larger desktop font scales the whole layout, so
  // that no caption is cut off and the proportions stay.
  const QFontMetrics metrics(font());
  int widest = 0;
  for (const char* caption : {"Job Description", "Log File (Administrator)", "Log File (End Users)",
                              "Log File Directory"})
    widest = std::max(widest, metrics.horizontalAdvance(QString::fromLatin1(caption)));
  const int room = TwipsToPixels(2310 - 180, Dpi()) - 6;
  if (widest > room) scale_ = static_cast<double>(widest) / room;

  BuildMenus();
  BuildViewMenu();
  BuildRunsMenu();
  BuildToolBar();
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  setCentralWidget(client);
  BuildFields(client);
  BuildRunUpkeepFields(client);
  BuildGrid(client);
  BuildStatusBar();
  WireHeaderFields();

  // Tab order of the design (labels and the toolbar take no focus).
  setTabOrder(JobDescription, LogFile);
  setTabOrder(LogFile, findChild<QPushButton*>(QStringLiteral("LogFileBut")));
  setTabOrder(findChild<QPushButton*>(QStringLiteral("LogFileBut")), UserFile);
  setTabOrder(UserFile, findChild<QPushButton*>(QStringLiteral("UserFileBut")));
  setTabOrder(findChild<QPushButton*>(QStringLiteral("UserFileBut")), LogFileDir);
  setTabOrder(LogFileDir, findChild<QPushButton*>(QStringLiteral("LogDirBut")));
  setTabOrder(findChild<QPushButton*>(QStringLiteral("LogDirBut")), MaxParallelLines);
  setTabOrder(MaxParallelLines, NotifyMailTo);
  setTabOrder(NotifyMailTo, IfStillRunning);
  setTabOrder(IfStillRunning, KeepRuns);
  setTabOrder(KeepRuns, KeepDays);
  setTabOrder(KeepDays, grid_view_);

  ShowCaption(CaptionFor(doc_.CurrentJobFile));
  // The design's client area below the toolbar, whatever height the toolbar, the menu bar and
  // the status bar take; it is the starting size, and the smallest one leaves nothing cut.
  const int bars = menuBar()->sizeHint().height() + tool_bar_->sizeHint().height() +
                   statusBar()->sizeHint().height();
  setMinimumSize(Px(kMinClientWidth), Px(kMinClientHeight + kHeaderRowTwips) + bars);
  resize(Px(kClientWidthTwips), Px(kClientHeightTwips - kToolBarTwips) + bars);
  connect(&undo_, &QUndoStack::indexChanged, this, [this] { StackIndexChanged(); });
  FollowJobInGraph();
  RestoreSettings();
  SelectGridRow(0);
  RefreshStatus();
}

MainWindow::~MainWindow() {
  // Runs end before their monitors and the window go; each waits for its reports.
  for (RunSession* run : runs_) delete run;
  runs_.clear();
}

HelpWindow* MainWindow::Help() const {
  return help_;
}

double MainWindow::Dpi() const {
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  return s ? s->logicalDotsPerInch() : 96.0;
}

int MainWindow::Px(int twips) const {
  return TwipsToPixels(twips, Dpi() * scale_);
}

void MainWindow::BuildFields(QWidget* client) {
  struct Field {
    const char* label_name;
    const char* caption;
    int label_left, label_top, label_width, label_height;
    const char* edit_name;
    int edit_top;
    const char* tooltip;
    const char* button_name;  // nullptr: none
    QLineEdit** edit;
  };
  const Field fields[] = {
      {"JobDescriptionLb", "Job De&scription", 180, 630, 2175, 300, "JobDescription", 600,
       "Description of the Extraction Job", nullptr, &JobDescription},
      {"LogFileLb", "Log File (&Administrator)", 180, 1020, 2055, 300, "LogFile", 990,
       "Specify the name of the html file  that must be generated as a report with logging "
       "information for administrators",
       "LogFileBut", &LogFile},
      {"UserFileLb", "Log File (End &Users)", 180, 1380, 2055, 300, "UserFile", 1380,
       "Specify the name of the html file  that must be generated as a report with end user "
       "infomation",
       "UserFileBut", &UserFile},
      {"TempDirLog", "Log File &Directory", 180, 1770, 2175, 315, "LogFileDir", 1770,
       "Specify the name of the log file directory with intermediate log files", "LogDirBut",
       &LogFileDir},
      {"MaxParallelLb", "Max. Pa&rallel Lines", 180, 2160, 2175, 315, "MaxParallelLines", 2160,
       "At most this many job lines run at once (1 to 32767); empty for no limit", nullptr,
       &MaxParallelLines},
      {"NotifyMailLb", "Notify (&Mail)", 180, 2550, 2175, 315, "NotifyMailTo", 2550,
       "Mail addresses told when a run of this job goes wrong, beside the installation's "
       "(separated by commas)",
       nullptr, &NotifyMailTo},
  };
  for (const Field& f : fields) {
    auto* label = new QLabel(QString::fromLatin1(f.caption), client);
    label->setObjectName(QString::fromLatin1(f.label_name));
    label->setGeometry(Px(f.label_left), Px(f.label_top - kToolBarTwips), Px(f.label_width),
                       Px(f.label_height));
    auto* edit = new QLineEdit(client);
    edit->setObjectName(QString::fromLatin1(f.edit_name));
    edit->setGeometry(Px(2310), Px(f.edit_top - kToolBarTwips), Px(7000), Px(315));
    edit->setToolTip(QString::fromLatin1(f.tooltip));
    edit->setAccessibleDescription(QString::fromLatin1(f.tooltip));
    edit->setAccessibleName(label->text().remove(QLatin1Char('&')));
    label->setBuddy(edit);  // the access key moves the focus into the field
    *f.edit = edit;
    if (f.button_name != nullptr) {
      auto* button = new QPushButton(QStringLiteral("..."), client);
      button->setObjectName(QString::fromLatin1(f.button_name));
      button->setGeometry(Px(9450), Px(f.edit_top - kToolBarTwips), Px(315), Px(315));
      button->setAccessibleName(QStringLiteral("Choose ") + edit->accessibleName());
    }
  }
}

void MainWindow::BuildGrid(QWidget* client) {
  Grid = new QWidget(client);
  Grid->setObjectName(QStringLiteral("Grid"));
  auto* layout = new QVBoxLayout(Grid);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The caption bar above the rows also holds the filter, so the design's layout above the
  // grid keeps its place.
  auto* caption_bar = new QWidget(Grid);
  caption_bar->setObjectName(QStringLiteral("GridCaptionBar"));
  caption_bar->setAutoFillBackground(true);
  caption_bar->setBackgroundRole(QPalette::Button);
  auto* bar_layout = new QHBoxLayout(caption_bar);
  bar_layout->setContentsMargins(0, 0, 0, 0);
  bar_layout->setSpacing(0);
  auto* caption = new QLabel(QStringLiteral("Job Lines"), caption_bar);
  caption->setObjectName(QStringLiteral("GridCaption"));
  caption->setAlignment(Qt::AlignCenter);
  caption->setFrameShape(QFrame::Panel);
  caption->setFrameShadow(QFrame::Raised);
  bar_layout->addWidget(caption, 1);
  filter_edit_ = new QLineEdit(caption_bar);
  filter_edit_->setObjectName(QStringLiteral("FilterJobLines"));
  filter_edit_->setPlaceholderText(QStringLiteral("Filter job lines"));
  filter_edit_->setAccessibleName(QStringLiteral("Filter job lines"));
  filter_edit_->setToolTip(
      QStringLiteral("Shows only the job lines whose number, description, type, options or "
                     "lists contain this text"));
  filter_edit_->setClearButtonEnabled(true);
  filter_edit_->installEventFilter(this);  // Escape clears it
  KeepPlaceholderReadable(filter_edit_);
  filter_edit_->setMaximumWidth(Px(3200));
  bar_layout->addWidget(filter_edit_);
  layout->addWidget(caption_bar);
  connect(filter_edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
    filter_model_->SetFilterText(text.toStdString());
    RefreshStatus();  // the rows it shows of all
  });
  BuildGridView(*layout);
  Grid->setGeometry(Px(kGridLeft), Px(kGridTop - kToolBarTwips), Px(9630), Px(3870));
}

void MainWindow::BuildGridView(QVBoxLayout& layout) {
  grid_view_ = new QTableView(Grid);
  grid_view_->setObjectName(QStringLiteral("GridView"));
  grid_view_->setAccessibleName(QStringLiteral("Job Lines"));
  grid_view_->setModel(filter_model_);
  grid_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_view_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_view_->verticalHeader()->hide();
  grid_view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  grid_view_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  grid_view_->setWordWrap(false);
  grid_view_->setTabKeyNavigation(false);
  // Uniform rows: a 32767-line job scrolls without measuring every row.
  grid_view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_view_->verticalHeader()->setDefaultSectionSize(grid_view_->fontMetrics().height() + 6);
  grid_view_->horizontalHeader()->setHighlightSections(false);
  // Captions longer than their narrow columns wrap onto a second line.
  grid_view_->horizontalHeader()->setDefaultAlignment(
      Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
  grid_view_->horizontalHeader()->setFixedHeight(grid_view_->fontMetrics().height() * 2 + 8);
  for (int c = 0; c < JobTableModel::kGridColumns; ++c)
    grid_view_->setColumnWidth(c, Px(JobTableModel::ColumnWidthTwips(c)));
  // Once the user has sized the columns, the last one takes what the grid gives beyond them.
  grid_view_->horizontalHeader()->setStretchLastSection(true);
  connect(grid_view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
    if (!fitting_columns_ && column != JobTableModel::kGridColumns - 1) columns_by_user_ = true;
  });
  layout.addWidget(grid_view_);
  grid_view_->viewport()->installEventFilter(this);  // its double-click is Change Job Line
  grid_view_->installEventFilter(this);              // Return, F2 and Delete
  FollowGridRows();
}

void MainWindow::FollowGridRows() {
  // An empty grid has nothing to scroll to: no scroll bar under its column captions.
  auto scroll_bars = [this] {
    grid_view_->setHorizontalScrollBarPolicy(
        filter_model_->rowCount() == 0 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  };
  connect(filter_model_, &QAbstractItemModel::rowsInserted, this, scroll_bars);
  connect(filter_model_, &QAbstractItemModel::rowsRemoved, this, scroll_bars);
  connect(filter_model_, &QAbstractItemModel::modelReset, this, scroll_bars);
  connect(filter_model_, &QAbstractItemModel::layoutChanged, this, scroll_bars);
  scroll_bars();
  // The status bar's line count follows the table whoever changed it.
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(model_, signal, this, [this] { RefreshStatus(); });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { RefreshStatus(); });
}

QMenu* MainWindow::AddMenu(const char* name, const char* caption,
                           std::initializer_list<MenuItem> items) {
  QMenu* menu = menuBar()->addMenu(QString::fromLatin1(caption));
  menu->setObjectName(QString::fromLatin1(name));
  for (const MenuItem& item : items) {
    if (item.command == nullptr) {
      menu->addSeparator()->setObjectName(QString::fromLatin1(item.name));
      continue;
    }
    QAction* action = menu->addAction(QString::fromLatin1(item.caption));
    action->setObjectName(QString::fromLatin1(item.name));
    if (item.second_shortcut.isEmpty())
      action->setShortcut(item.shortcut);
    else
      action->setShortcuts({item.shortcut, item.second_shortcut});
    action->setShortcutContext(Qt::WindowShortcut);
    const auto command = item.command;
    connect(action, &QAction::triggered, this, [this, command] {
      (this->*command)();
      CommandDone();
    });
  }
  return menu;
}

void MainWindow::BuildMenus() {
  // An item's name is also the id of its entry in the help pages: the names stay as they are.
  QMenu* file_menu = AddMenu(
      "FileMenu", "&File",
      {{"NewBatch", "&New Job ", QKeySequence(Qt::CTRL | Qt::Key_N), &MainWindow::NewJob},
       {"OpenBatch", "&Open Job ...", QKeySequence(Qt::CTRL | Qt::Key_O), &MainWindow::OpenJob},
       {"Separator", nullptr, {}, nullptr},
       {"SaveBatch", "Sa&ve Job", QKeySequence(Qt::CTRL | Qt::Key_S), &MainWindow::SaveJob},
       {"SaveAsBatch", "Sav&e Job As ...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
        &MainWindow::SaveJobAs},
       {"Separator2", nullptr, {}, nullptr},
       {"MakeBatch", "Make &Batch File ...", QKeySequence(Qt::CTRL | Qt::Key_B),
        &MainWindow::MakeLauncher},
       {"ExecuteJob", "&Execute Job", QKeySequence(Qt::CTRL | Qt::Key_E), &MainWindow::ExecuteJob},
       {"CheckJob", "Chec&k Job", QKeySequence(Qt::CTRL | Qt::Key_K), &MainWindow::ShowJobCheck},
       {"ResumeRun", "&Resume Run ...", {}, &MainWindow::ResumeChosenRun},
       {"Separator3", nullptr, {}, nullptr},
       {"Exit", "E&xit", QKeySequence(Qt::CTRL | Qt::Key_Q), &MainWindow::ExitEditor}});
  recent_menu_ = new QMenu(QStringLiteral("Recent &Jobs"), file_menu);
  recent_menu_->setObjectName(QStringLiteral("RecentJobsMenu"));
  recent_menu_->menuAction()->setObjectName(QStringLiteral("RecentJobs"));
  file_menu->insertMenu(file_menu->findChild<QAction*>(QStringLiteral("Separator2")), recent_menu_);
  QMenu* edit_menu =
      AddMenu("EditMenu", "&Edit",
              {{"Undo", "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), &MainWindow::UndoChange},
               {"Redo", "&Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                &MainWindow::RedoChange, QKeySequence(Qt::CTRL | Qt::Key_Y)},
               {"SeparatorUndo", nullptr, {}, nullptr},
               {"AddBline", "&Add Job Line ...", QKeySequence(Qt::SHIFT | Qt::Key_Insert),
                &MainWindow::AddJobLine},
               {"ChangeBline", "&Change Job Line...", QKeySequence(Qt::CTRL | Qt::Key_A),
                &MainWindow::ChangeJobLine},
               {"DeleteBline", "&Delete Job Line ...", QKeySequence(Qt::SHIFT | Qt::Key_Delete),
                &MainWindow::DeleteJobLine},
               {"DuplicateBline", "D&uplicate Job Line", QKeySequence(Qt::CTRL | Qt::Key_D),
                &MainWindow::DuplicateJobLine},
               {"SeparatorFilter", nullptr, {}, nullptr},
               {"FilterJobLinesAction", "&Filter Job Lines", QKeySequence(Qt::CTRL | Qt::Key_F),
                &MainWindow::FocusLineFilter}});
  AddMenu("HelpMnu", "&Help",
          {{"Help", "Tolvaran &Help", QKeySequence(Qt::Key_F1), &MainWindow::ShowHelp},
           {"About", "&About ZelJob", {}, &MainWindow::ShowAbout}});
  // Undo and Redo say whether there is anything to undo or redo; the other items stay enabled
  // and check their own preconditions.
  QAction* undo = edit_menu->findChild<QAction*>(QStringLiteral("Undo"));
  QAction* redo = edit_menu->findChild<QAction*>(QStringLiteral("Redo"));
  undo->setEnabled(false);
  redo->setEnabled(false);
  connect(&undo_, &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
  connect(&undo_, &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
}

void MainWindow::BuildToolBar() {
  tool_bar_ = addToolBar(QStringLiteral("Toolbar"));
  tool_bar_->setObjectName(QStringLiteral("ToolBar"));
  tool_bar_->setMovable(false);
  tool_bar_->setFloatable(false);
  tool_bar_->toggleViewAction()->setVisible(false);
  setContextMenuPolicy(Qt::NoContextMenu);
  // The buttons are the menu items' own actions: one action per command, enabled, shortcut,
  // icon and handler shared, so a menu item shows the picture of its button.
  QStyle* s = style();
  struct Button {
    const char* action;
    const char* tooltip;
    const char* theme;
    QStyle::StandardPixmap fallback;
  };
  const Button buttons[] = {
      {"NewBatch", "New Job", "document-new", QStyle::SP_FileIcon},
      {"OpenBatch", "Open Job", "document-open", QStyle::SP_DialogOpenButton},
      {"SaveBatch", "Save Job", "document-save", QStyle::SP_DialogSaveButton},
      {nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
      {"AddBline", "Add Job Line", "list-add", QStyle::SP_CustomBase},
      {"ChangeBline", "Change Job Line", "document-properties", QStyle::SP_FileDialogDetailedView},
      {"DeleteBline", "Delete Job Line", "edit-delete", QStyle::SP_TrashIcon},
  };
  for (const Button& b : buttons) {
    if (b.action == nullptr) {
      tool_bar_->addSeparator();
      continue;
    }
    QAction* action = menuBar()->findChild<QAction*>(QString::fromLatin1(b.action));
    const QIcon fallback =
        b.fallback == QStyle::SP_CustomBase ? PlusIcon() : s->standardIcon(b.fallback);
    action->setIcon(ThemedIcon(b.theme, fallback));
    action->setIconVisibleInMenu(true);
    action->setToolTip(QString::fromLatin1(b.tooltip));
    tool_bar_->addAction(action);
  }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  LayOutClient();
}

void MainWindow::LayOutClient() {
  if (Grid == nullptr || centralWidget() == nullptr) return;
  const QWidget* client = centralWidget();
  const WindowLayout layout =
      LayOutWindow(client->width(), client->height(), [this](int twips) { return Px(twips); });
  for (QLineEdit* edit :
       {JobDescription, LogFile, UserFile, LogFileDir, MaxParallelLines, NotifyMailTo})
    edit->resize(layout.edit_width, edit->height());
  for (const char* name : {"LogFileBut", "UserFileBut", "LogDirBut"}) {
    if (auto* button = client->findChild<QPushButton*>(QString::fromLatin1(name)))
      button->move(layout.button_left, button->y());
  }
  // The layout knows the design's four header rows; the grid starts one row lower.
  Grid->resize(layout.grid_width, layout.grid_height - Px(kHeaderRowTwips));
}

void MainWindow::SelectGridRow(std::int32_t row) {
  if (row < 0 || row >= model_->rowCount()) return;
  // A line the filter hides cannot be the current row: the filter gives way.
  QModelIndex index = filter_model_->mapFromSource(model_->index(row, 0));
  if (!index.isValid() && !filter_edit_->text().isEmpty()) {
    filter_edit_->clear();
    index = filter_model_->mapFromSource(model_->index(row, 0));
  }
  if (!index.isValid()) return;
  grid_view_->setCurrentIndex(index);
  grid_view_->scrollTo(index);
}

void MainWindow::ReadAllRowsAgain() {
  // The model announces every change it makes, so nothing is read again: a reset here would
  // throw away the current cell and the selection that the sort has just moved.
  grid_view_->viewport()->update();
}

bool MainWindow::ValidateJobHeader() {
  return zeljob::ValidateJobHeader(doc_);
}

std::int32_t MainWindow::AppendRow(const JobLineTable::Row& row) {
  return model_->AppendRow(row);
}

void MainWindow::ReplaceRow(std::int32_t row, const JobLineTable::Row& cells) {
  model_->ReplaceRow(row, cells);
}

bool MainWindow::DeleteRow(std::int16_t row) {
  return model_->RemoveRow(row);
}

void MainWindow::SortRows() {
  model_->SortRows();
}

Bookmark MainWindow::CurrentRowBookmark() const {
  const QModelIndex current = filter_model_->mapToSource(grid_view_->currentIndex());
  if (!current.isValid()) return std::nullopt;
  return JobLineTable::MakeBookmark(current.row());
}

int MainWindow::CurrentRowPosition() const {
  const QModelIndex current = grid_view_->currentIndex();
  const int top = grid_view_->rowAt(0);
  return current.isValid() && top >= 0 ? current.row() - top : 0;
}

std::int16_t MainWindow::LineCount() const {
  return doc_.Table.JobLineCount();
}

std::int32_t MainWindow::LineNumberAt(std::int16_t index) const {
  return doc_.Table.LineNumberAt(index);
}

JobSpec MainWindow::Spec() const {
  return BuildJobSpec(doc_);
}

void MainWindow::ResetTable(const std::function<void()>& change) {
  model_->ResetWith(change);
  SelectGridRow(0);
}

void MainWindow::ShowHeaderTexts() {
  const std::pair<QLineEdit*, const std::string*> fields[] = {
      {JobDescription, &doc_.JobDescription},
      {LogFile, &doc_.LogFile},
      {UserFile, &doc_.UserFile},
      {LogFileDir, &doc_.LogFileDir},
      {MaxParallelLines, &doc_.MaxParallelLines},
      {NotifyMailTo, &doc_.NotifyMailTo},
      {IfStillRunning, &doc_.IfStillRunning},
      {KeepRuns, &doc_.KeepRuns},
      {KeepDays, &doc_.KeepDays}};
  // The document already holds the texts and its saved flag: the fields only show them.
  for (const auto& [edit, text] : fields) {
    const QSignalBlocker block(edit);
    edit->setText(FileNameText(*text));  // the paths byte for byte; the rest is UTF-8 anyway
  }
}

void MainWindow::ShowCaption(const std::string& caption) {
  QString text = FileNameText(caption);
  // "[*]" in a path is no marker: the toolkit shows "[*][*]" as one literal "[*]".
  text.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
  setWindowTitle(text + QStringLiteral("[*]"));
  // A screen reader announces the bound file with the window.
  setAccessibleName(FileNameText(caption));
}

void MainWindow::FocusDescription() {
  JobDescription->setFocus(Qt::OtherFocusReason);
}

}  // namespace zeljob
