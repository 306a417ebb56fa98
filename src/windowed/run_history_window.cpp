/*
 * Lists the past runs of a job, charts them, compares their lines and opens their reports and
 * folders. ShowHistory has the records read on a pool thread; ShowListing then takes the result on
 * the window's thread and fills the run list. From there the current row of that list drives the
 * rest: a change of it refills the lines and updates the chart and the buttons, and a chosen line
 * is charted in turn. Rows carry the index of their run or line, so listing_ is looked up by that
 * index and not by the row's place on screen. Refreshing and resuming are asked for by signals.
 */
#include "windowed/run_history_window.h"

#include <QAction>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QThreadPool>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "editor/history_order.h"
#include "editor/line_states.h"
#include "editor/run_paths.h"
#include "platform/message_box.h"
#include "windowed/desktop_opener.h"
#include "windowed/run_trend_chart.h"

namespace zeljob {
namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// A row that sorts by the keys of what it shows, not by its texts; it knows the index of its
// run in the listing (or of its line in the run), wherever a sort puts it.
class KeyedItem : public QTreeWidgetItem {
 public:
  KeyedItem(const QStringList& texts, std::size_t index, std::vector<SortKey> keys)
      : QTreeWidgetItem(texts), index_(index), keys_(std::move(keys)) {}
  std::size_t Index() const { return index_; }
  bool operator<(const QTreeWidgetItem& other) const override {
    // The column being sorted picks the pair of keys to compare; a row outside a tree counts as
    // sorted by column 0. The casts hold because both lists are filled with KeyedItem rows here; a
    // plain QTreeWidgetItem added to either would be read as the wrong type.
    const int column = treeWidget() != nullptr ? treeWidget()->sortColumn() : 0;
    const auto& theirs = static_cast<const KeyedItem&>(other).keys_;
    // A sort column of -1, or one without keys, falls back to the order of the data. The test for
    // below zero comes first, as -1 cast to size_t is a huge number.
    if (column < 0 || static_cast<std::size_t>(column) >= keys_.size() ||
        static_cast<std::size_t>(column) >= theirs.size())
      return index_ < static_cast<const KeyedItem&>(other).index_;
    return SortsBefore(keys_[static_cast<std::size_t>(column)],
                       theirs[static_cast<std::size_t>(column)]);
  }

 private:
  std::size_t index_;
  std::vector<SortKey> keys_;
};

}  // namespace

RunHistoryWindow::RunHistoryWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("RunHistoryWindow"));
  setWindowTitle(QStringLiteral("Run History"));
  if (owner != nullptr) setWindowIcon(owner->windowIcon());
  auto* layout = new QVBoxLayout(this);
  where_ = new QLabel(this);
  where_->setObjectName(QStringLiteral("RunHistoryWhere"));
  where_->setWordWrap(true);
  where_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(where_);
  // Lists and buttons are made before the connections below, which use runs_, lines_ and chart_ as
  // senders and whose slots set the buttons.
  BuildLists(*layout);
  BuildButtons(*layout);
  // Mouse, keyboard and setCurrentItem all end here, so a run clicked in the chart goes through
  // SelectRun to this slot. The -1 for no run becomes an empty optional, since it is no valid
  // index.
  connect(runs_, &QTreeWidget::currentItemChanged, this, [this] {
    const int run = SelectedRun();
    chart_->ShowChosenRun(run >= 0 ? std::optional<std::size_t>(run) : std::nullopt);
    ShowLines();
    UpdateButtons();
  });
  // While ShowLines empties and refills the list the current row can change on its own; charting
  // that would overwrite the line the chart follows.
  connect(lines_, &QTreeWidget::currentItemChanged, this, [this] {
    if (!filling_lines_) ChartChosenLine();
  });
  connect(chart_, &RunTrendChart::RunClicked, this,
          [this](std::size_t run) { SelectRun(static_cast<int>(run)); });
  connect(runs_, &QTreeWidget::itemDoubleClicked, this, &RunHistoryWindow::OpenAdminReport);
  auto* close = new QAction(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("HistoryClose"));
  close->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
  connect(close, &QAction::triggered, this, &QWidget::close);
  addAction(close);
  resize(900, 860);
}

void RunHistoryWindow::BuildLists(QVBoxLayout& layout) {
  auto* split = new QSplitter(Qt::Vertical, this);
  chart_ = new RunTrendChart(split);
  runs_ = new QTreeWidget(split);
  runs_->setObjectName(QStringLiteral("RunList"));
  runs_->setAccessibleName(QStringLiteral("Runs"));
  runs_->setRootIsDecorated(false);
  runs_->setUniformRowHeights(true);
  runs_->setHeaderLabels({QStringLiteral("Start"), QStringLiteral("Duration"),
                          QStringLiteral("Result"), QStringLiteral("Lines OK"),
                          QStringLiteral("Lines failed"), QStringLiteral("Run folder")});
  lines_ = new QTreeWidget(split);
  lines_->setObjectName(QStringLiteral("LineDurations"));
  lines_->setAccessibleName(QStringLiteral("Durations of the run's lines"));
  lines_->setRootIsDecorated(false);
  lines_->setUniformRowHeights(true);
  lines_->setHeaderLabels({QStringLiteral("Job line"), QStringLiteral("Description"),
                           QStringLiteral("State"), QStringLiteral("Duration"),
                           QStringLiteral("Previous run"), QStringLiteral("Change")});
  // The changes stand beside the durations they compare, not at the far edge.
  lines_->header()->setStretchLastSection(false);
  // Newest first, and the lines in the run's order, until a caption is clicked.
  runs_->setSortingEnabled(true);
  runs_->sortByColumn(0, Qt::DescendingOrder);
  lines_->setSortingEnabled(true);
  lines_->sortByColumn(0, Qt::AscendingOrder);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  split->setStretchFactor(2, 3);
  layout.addWidget(split, 1);
}

void RunHistoryWindow::BuildButtons(QVBoxLayout& layout) {
  auto* buttons = new QHBoxLayout;
  admin_ = new QPushButton(QStringLiteral("Administrators' Report"), this);
  admin_->setObjectName(QStringLiteral("HistoryAdminReport"));
  admin_->setToolTip(QStringLiteral("Open the administrators' report of the chosen run"));
  user_ = new QPushButton(QStringLiteral("End Users' Report"), this);
  user_->setObjectName(QStringLiteral("HistoryUserReport"));
  user_->setToolTip(QStringLiteral("Open the end users' report of the chosen run"));
  folder_ = new QPushButton(QStringLiteral("Run Folder"), this);
  folder_->setObjectName(QStringLiteral("HistoryRunFolder"));
  folder_->setToolTip(QStringLiteral("Open the folder of the chosen run"));
  resume_ = new QPushButton(QStringLiteral("Resume Run"), this);
  resume_->setObjectName(QStringLiteral("HistoryResumeRun"));
  auto* refresh = new QPushButton(QStringLiteral("Refresh"), this);
  refresh->setObjectName(QStringLiteral("HistoryRefresh"));
  refresh->setShortcut(QKeySequence(Qt::Key_F5));
  refresh->setToolTip(QStringLiteral("Look for runs again (F5)"));
  for (QPushButton* b : {admin_, user_, folder_, resume_}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(refresh);
  layout.addLayout(buttons);
  connect(admin_, &QPushButton::clicked, this, &RunHistoryWindow::OpenAdminReport);
  connect(user_, &QPushButton::clicked, this, &RunHistoryWindow::OpenUserReport);
  connect(folder_, &QPushButton::clicked, this, &RunHistoryWindow::OpenRunFolder);
  connect(resume_, &QPushButton::clicked, this, &RunHistoryWindow::ResumeRun);
  connect(refresh, &QPushButton::clicked, this, &RunHistoryWindow::RefreshRequested);
}

// The old rows stay on view while a pool thread runs ListRunHistory; the watcher's finished signal
// then brings the listing back to this thread. A second call before the first has ended replaces
// reading_, so the listing of the last call is the one shown.
void RunHistoryWindow::ShowHistory(const std::string& log_dir, const std::string& job_file) {
  where_->setText(log_dir.empty()
                      ? QString()
                      : QStringLiteral("Reading the run records in %1 ...").arg(Q(log_dir)));
  // QPromise can be moved but not copied. The shared pointer lets the pool's task be copied and
  // keeps the promise alive until the task has ended, even when this window is gone.
  auto promise = std::make_shared<QPromise<RunHistoryListing>>();
  auto* watcher = new QFutureWatcher<RunHistoryListing>(this);
  delete reading_;  // its listing is no longer wanted; the reading itself runs to its end
  reading_ = watcher;
  // Connected before setFuture, so that the signal of a future which finishes at once is not
  // missed.
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, log_dir, job_file] {
    if (reading_ != watcher) return;
    // Cleared before ShowListing, so that Reading() is already false when ListingShown is emitted.
    reading_ = nullptr;
    // Not deleted on the spot: its own signal is still being delivered, and its result is read on
    // the next line.
    watcher->deleteLater();
    ShowListing(watcher->result(), log_dir, job_file);
  });
  watcher->setFuture(promise->future());
  promise->start();
  // The task holds copies and the promise but not `this`, so it touches no widget and can outlast
  // the window.
  QThreadPool::globalInstance()->start([promise, log_dir, job_file] {
    promise->addResult(ListRunHistory(log_dir, job_file));
    promise->finish();
  });
}

// Rows, chart and listing_ share the same indices, so all three are replaced together: the old
// rows go first, then come the new data, the texts, the chart's runs and the rows, and last the
// choice of a run.
void RunHistoryWindow::ShowListing(RunHistoryListing listing, const std::string& log_dir,
                                   const std::string& job_file) {
  runs_->clear();  // before the runs its rows point into go
  listing_ = std::move(listing);
  QString where =
      log_dir.empty()
          ? QStringLiteral("The job has no log file directory, so it has no runs.")
          : QStringLiteral("%1 %2 of %3 in %4")
                .arg(listing_.runs.size())
                .arg(listing_.runs.size() == 1 ? QStringLiteral("run") : QStringLiteral("runs"))
                .arg(job_file.empty() ? QStringLiteral("any job") : Q(job_file))
                .arg(Q(log_dir));
  if (listing_.not_read > 0)
    where += QStringLiteral("; only the newest %1 run records were read").arg(kMaxHistoryRecords);
  if (listing_.unreadable_count > 0) {
    where += QStringLiteral("; %1 run records could not be read").arg(listing_.unreadable_count);
    QStringList all;
    for (const std::string& u : listing_.unreadable) all << Q(u);
    // The count can be higher than the number of names: with 50 counted and 20 named, the tooltip
    // lists the 20 and ends in "...".
    if (listing_.unreadable_count > listing_.unreadable.size()) all << QStringLiteral("...");
    where_->setToolTip(all.join(QLatin1Char('\n')));
  } else {
    // Without this a refresh would keep the names from the last listing, and the removed runs
    // would be added after them.
    where_->setToolTip({});
  }
  if (!listing_.removed.empty()) {
    // Their records went with their folders; the runs that removed them say so.
    where += QStringLiteral("; %1 removed by later runs").arg(listing_.removed.size());
    QStringList all;
    if (!where_->toolTip().isEmpty()) all << where_->toolTip();
    for (const std::string& r : listing_.removed) all << Q(r);
    where_->setToolTip(all.join(QLatin1Char('\n')));
  }
  where_->setText(where);
  QList<QTreeWidgetItem*> items;
  for (std::size_t i = 0; i < listing_.runs.size(); ++i) {
    const HistoryRun& run = listing_.runs[i];
    std::vector<SortKey> keys;
    for (int c = 0; c < runs_->columnCount(); ++c) keys.push_back(RunSortKey(run, c));
    auto* item = new KeyedItem(
        {Q(ListedStartText(run)), Q(DurationText(run.seconds)), Q(ListedResultText(run)),
         QString::number(run.lines_ok), QString::number(run.lines_failed), Q(run.run_folder)},
        i, std::move(keys));
    item->setToolTip(5, Q(run.record_path));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    // Centred under their captions: a count flush right would run into the folder beside it.
    for (int c : {3, 4}) item->setTextAlignment(c, Qt::AlignCenter);
    items << item;
  }
  // Done before a row is chosen below, because that choice passes an index into these runs to the
  // chart.
  chart_->ShowRuns(listing_.runs);
  runs_->addTopLevelItems(items);
  for (int c = 0; c < runs_->columnCount() - 1; ++c) runs_->resizeColumnToContents(c);
  FitRunFolders();
  // The newest run is chosen, wherever the sort put it.
  if (!items.isEmpty()) runs_->setCurrentItem(items.front());
  // With no runs no row is chosen above, so lines and buttons are brought up to date here without
  // relying on currentItemChanged.
  ShowLines();
  UpdateButtons();
  emit ListingShown();
}

void RunHistoryWindow::FitRunFolders() {
  // Wider, within the screen, until the run folders show whole (a larger font needs more).
  const int last = runs_->columnCount() - 1;
  // sizeHintForColumn is public in QAbstractItemView but protected in QTreeView, hence the cast;
  // the call stays virtual.
  int need = static_cast<const QAbstractItemView*>(runs_)->sizeHintForColumn(last);
  for (int c = 0; c < last; ++c) need += runs_->columnWidth(c);
  need += width() - runs_->viewport()->width() + 2 * runs_->frameWidth();
  const QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  const int room = s != nullptr ? s->availableGeometry().width() * 9 / 10 : need;
  // The window grows but does not shrink. On a screen 1920 wide the room is 1728: with 2000
  // needed, a window of 900 becomes 1728, and one already 1800 wide stays at 1800.
  if (need > width()) resize(std::min(need, std::max(room, width())), height());
}

int RunHistoryWindow::SelectedRun() const {
  const auto* item = static_cast<const KeyedItem*>(runs_->currentItem());
  return item == nullptr ? -1 : static_cast<int>(item->Index());
}

void RunHistoryWindow::SelectRun(int index) {
  // Rows are searched by their index, as a sort may have moved them. An index that no row has,
  // such as -1, leaves no run chosen.
  for (int i = 0; i < runs_->topLevelItemCount(); ++i) {
    auto* item = static_cast<KeyedItem*>(runs_->topLevelItem(i));
    if (static_cast<int>(item->Index()) == index) {
      runs_->setCurrentItem(item);
      return;
    }
  }
  runs_->setCurrentItem(nullptr);
}

void RunHistoryWindow::ShowLines() {
  // Keeps the clearing from reaching ChartChosenLine, which would drop the chart's line before it
  // is looked for in the new rows below.
  filling_lines_ = true;
  lines_->clear();
  filling_lines_ = false;
  const int index = SelectedRun();
  if (index < 0 || index >= static_cast<int>(listing_.runs.size())) {
    chart_->ShowLine(std::nullopt);
    return;
  }
  const auto at = static_cast<std::size_t>(index);
  // The runs are held newest first, so the run before is the next element. Of 5 runs, the one at
  // index 3 is compared with index 4, and the one at 4 with none.
  const HistoryRun* previous = at + 1 < listing_.runs.size() ? &listing_.runs[at + 1] : nullptr;
  QList<QTreeWidgetItem*> items;
  const std::vector<LineComparison> compared = CompareWithPrevious(listing_.runs[at], previous);
  for (std::size_t i = 0; i < compared.size(); ++i) {
    const LineComparison& c = compared[i];
    const HistoryLine& l = *c.line;
    std::vector<SortKey> keys;
    for (int col = 0; col < lines_->columnCount(); ++col) keys.push_back(LineSortKey(c, i, col));
    QString number = QString::number(l.number);
    if (l.original_number != 0) number += QStringLiteral(" (repeats %1)").arg(l.original_number);
    auto* item = new KeyedItem(
        {number, Q(l.description), Q(LineStateText(l.state)), Q(DurationText(l.seconds)),
         Q(DurationText(c.previous_seconds)), Q(DurationChangeText(c.change_seconds))},
        i, std::move(keys));
    if (!l.reason.empty()) item->setToolTip(2, Q(l.reason));
    for (int col : {3, 4, 5}) item->setTextAlignment(col, Qt::AlignRight | Qt::AlignVCenter);
    items << item;
  }
  filling_lines_ = true;
  lines_->addTopLevelItems(items);
  filling_lines_ = false;
  for (int col = 0; col < lines_->columnCount(); ++col) lines_->resizeColumnToContents(col);
  // The line the chart follows stays chosen in the run chosen now, when it has that line.
  QTreeWidgetItem* same = nullptr;
  if (const std::optional<TrendLineKey> line = chart_->Line())
    for (QTreeWidgetItem* item : items) {
      const HistoryLine& l = *compared[static_cast<KeyedItem*>(item)->Index()].line;
      if (l.number == line->number && l.original_number == line->original_number) same = item;
    }
  if (same != nullptr)
    lines_->setCurrentItem(same);
  else
    chart_->ShowLine(std::nullopt);
}

void RunHistoryWindow::ChartChosenLine() {
  const int run = SelectedRun();
  const auto* item = static_cast<const KeyedItem*>(lines_->currentItem());
  if (run < 0 || item == nullptr) {
    chart_->ShowLine(std::nullopt);
    return;
  }
  // The row's index counts the entries of CompareWithPrevious but is used on the run's own lines.
  // This relies on that function giving one entry for each line, in the same order.
  const HistoryLine& l = listing_.runs[static_cast<std::size_t>(run)].lines[item->Index()];
  chart_->ShowLine(TrendLineKey{l.number, l.original_number});
}

void RunHistoryWindow::UpdateButtons() {
  const int index = SelectedRun();
  const HistoryRun* run = index >= 0 ? &listing_.runs[static_cast<std::size_t>(index)] : nullptr;
  admin_->setEnabled(run != nullptr && run->admin_made && !run->admin_report.empty());
  user_->setEnabled(run != nullptr && run->user_made && !run->user_report.empty());
  folder_->setEnabled(run != nullptr);
  // A disabled button's tooltip says why the run cannot be resumed.
  const std::string why = run != nullptr ? WhyNotResumable(*run) : std::string();
  // An empty reason means that the run can be resumed. With no run chosen it is empty too, so the
  // run is tested as well.
  resume_->setEnabled(run != nullptr && why.empty());
  resume_->setToolTip(run == nullptr || !why.empty()
                          ? Q(why)
                          : QStringLiteral("Run the job file as saved again, without the lines "
                                           "that ended OK in the chosen run"));
}

// Records name their reports absolute; an older record's relative path, and a run folder
// found below a relative log file directory, are taken from the editor's working folder, which
// is the one its runs use.
void RunHistoryWindow::Open(const std::string& path, const char* what) {
  OpenOrSay(RunPath(path, CurrentWorkingFolder()), what, "Run History");
}

void RunHistoryWindow::OpenAdminReport() {
  const int index = SelectedRun();
  if (index >= 0)
    Open(listing_.runs[static_cast<std::size_t>(index)].admin_report, "administrators' report");
}

void RunHistoryWindow::OpenUserReport() {
  const int index = SelectedRun();
  if (index >= 0)
    Open(listing_.runs[static_cast<std::size_t>(index)].user_report, "end users' report");
}

void RunHistoryWindow::OpenRunFolder() {
  const int index = SelectedRun();
  if (index >= 0) Open(listing_.runs[static_cast<std::size_t>(index)].run_folder, "run folder");
}

void RunHistoryWindow::ResumeRun() {
  const int index = SelectedRun();
  // This can also be called without the button, so the button's state, where UpdateButtons left
  // its verdict on the chosen run, is checked here again.
  if (index < 0 || !resume_->isEnabled()) return;
  // The run passed is an element of listing_, which the next ShowListing replaces; a receiver that
  // keeps it longer needs a copy.
  emit ResumeRequested(listing_.runs[static_cast<std::size_t>(index)]);
}

}  // namespace zeljob
