// The editor window's View menu: the "Job Graph" and "Run History" windows, one of each per
// editor, each opened (or raised) on the job as it is now. The graph follows the job: drawn anew
// after each change, or for a large job marked out of date until Refresh.
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "windowed/job_graph_window.h"
#include "windowed/main_window.h"
#include "windowed/run_history_window.h"

namespace zeljob {
namespace {

// A job of up to this many lines is drawn anew at every change (its layered layout takes some
// 18 ms, job_graph_bench). A larger one waits for Refresh, so that no edit waits for its picture.
constexpr std::int16_t kRedrawnLines = 1000;

}  // namespace

void MainWindow::BuildViewMenu() {
  auto* menu = new QMenu(QStringLiteral("&View"), this);
  menu->setObjectName(QStringLiteral("ViewMenu"));
  struct Item {
    const char* name;
    const char* caption;
    QKeySequence shortcut;
    void (MainWindow::*command)();
  };
  const Item items[] = {
      {"JobGraph", "Job &Graph", QKeySequence(Qt::CTRL | Qt::Key_G), &MainWindow::ShowJobGraph},
      {"RunHistory", "Run &History", QKeySequence(Qt::CTRL | Qt::Key_H),
       &MainWindow::ShowRunHistory},
  };
  for (const Item& item : items) {
    QAction* action = menu->addAction(QString::fromLatin1(item.caption));
    action->setObjectName(QString::fromLatin1(item.name));
    action->setShortcut(item.shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    const auto command = item.command;
    connect(action, &QAction::triggered, this, [this, command] { (this->*command)(); });
  }
  // Before Help, which stays the last menu.
  QAction* before = nullptr;
  for (QAction* a : menuBar()->actions())
    if (a->menu() != nullptr && a->menu()->objectName() == QStringLiteral("HelpMnu")) before = a;
  menuBar()->insertMenu(before, menu);
}

JobGraphWindow* MainWindow::JobGraph() const {
  return graph_window_;
}

void MainWindow::FollowJobInGraph() {
  const auto changed = [this] {
    if (graph_window_ == nullptr) return;
    if (doc_.Table.JobLineCount() > kRedrawnLines) {
      graph_window_->MarkOutOfDate();
      return;
    }
    // Once for all the changes of one command (an undo of many rows, a sort).
    if (!graph_redraw_pending_) {
      graph_redraw_pending_ = true;
      QTimer::singleShot(0, this, [this] {
        graph_redraw_pending_ = false;
        if (graph_window_ != nullptr)
          graph_window_->Redraw(doc_.Table, doc_.Table.JobLineCount(), doc_.CurrentJobFile);
      });
    }
  };
  connect(model_, &QAbstractItemModel::rowsInserted, this, changed);
  connect(model_, &QAbstractItemModel::rowsRemoved, this, changed);
  connect(model_, &QAbstractItemModel::dataChanged, this, changed);
  connect(model_, &QAbstractItemModel::layoutChanged, this, changed);
  connect(model_, &QAbstractItemModel::modelReset, this, changed);
}

void MainWindow::ShowJobGraph() {
  const bool opening = graph_window_ == nullptr;
  if (opening) {
    graph_window_ = new JobGraphWindow(this);
    graph_window_->setAttribute(Qt::WA_DeleteOnClose);
    connect(graph_window_, &JobGraphWindow::LineClicked, this,
            [this](int row) { SelectGridRow(row); });
    connect(graph_window_, &JobGraphWindow::LineDoubleClicked, this, [this](int row) {
      SelectGridRow(row);
      ChangeJobLine();
      CommandDone();
    });
    connect(graph_window_, &JobGraphWindow::RefreshRequested, this, [this] {
      graph_window_->Redraw(doc_.Table, doc_.Table.JobLineCount(), doc_.CurrentJobFile);
    });
  }
  graph_window_->show();  // first, so that the first view fits the window's size
  if (opening || graph_window_->OutOfDate()) {
    const Bookmark current = CurrentRowBookmark();
    graph_window_->ShowJob(doc_.Table, doc_.Table.JobLineCount(), doc_.CurrentJobFile,
                           current ? doc_.Table.IndexFromBookmark(current) : -1);
  }
  graph_window_->raise();
  graph_window_->activateWindow();
}

}  // namespace zeljob

namespace zeljob {

RunHistoryWindow* MainWindow::RunHistory() const {
  return history_window_;
}

// The log file directory as the field holds it now, which is the one the next run would use.
void MainWindow::ShowRunHistory() {
  if (history_window_ == nullptr) {
    history_window_ = new RunHistoryWindow(this);
    history_window_->setAttribute(Qt::WA_DeleteOnClose);
    connect(history_window_, &RunHistoryWindow::RefreshRequested, this,
            &MainWindow::ShowRunHistory);
    connect(history_window_, &RunHistoryWindow::ResumeRequested, this,
            &MainWindow::ResumeListedRun);
  }
  history_window_->show();
  history_window_->ShowHistory(doc_.LogFileDir, doc_.CurrentJobFile);
  history_window_->raise();
  history_window_->activateWindow();
}

}  // namespace zeljob
