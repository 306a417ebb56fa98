/*
 * Shows one run while it goes on and after it has ended, and lets the user stop it, read its logs
 * and open its reports. The session holds the state: its line signals reach the table's model and
 * then this window, which reads what it shows back from session_. A timer renews the elapsed time
 * until Ended, when ShowEnd stops it and enables the report buttons. The constructor builds the
 * widgets, then connects them and sizes the window last, as the later steps use what the earlier
 * ones made. Closing the window leaves the run alone.
 */
#include "windowed/run_monitor.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "editor/run_paths.h"
#include "engine/slurm_executor.h"
#include "platform/message_box.h"
#include "windowed/desktop_opener.h"
#include "windowed/file_name_text.h"
#include "windowed/log_viewer.h"
#include "windowed/palette_colours.h"
#include "windowed/run_progress_model.h"
#include "windowed/run_session.h"

namespace zeljob {
namespace {

// The reports' colours: green without errors, amber with errors, red when fatal.
Signal ResultSignal(std::int16_t status) {
  // Any status other than 0 and 1, a negative one included, is shown as an error, so an unexpected
  // value does not look like success.
  switch (status) {
    case 0:
      return Signal::Ok;
    case 1:
      return Signal::Warning;
    default:
      return Signal::Error;
  }
}

// Room beside a column's widest text.
constexpr int kColumnPad = 16;

}  // namespace

RunMonitor::RunMonitor(RunSession& session, QWidget* owner)
    : QWidget(owner, Qt::Window), session_(session) {
  setObjectName(QStringLiteral("RunMonitor"));
  // Closing hides the monitor and keeps the object, so it can be shown again with all it has
  // gathered.
  setAttribute(Qt::WA_DeleteOnClose, false);
  ShowTitle();
  if (owner != nullptr) setWindowIcon(owner->windowIcon());
  auto* layout = new QVBoxLayout(this);
  BuildHeading(*layout);
  BuildLineTable(*layout);
  BuildResultLabels(*layout);
  BuildButtons(*layout);
  ConnectButtons();
  ConnectSession();
  tick_.start(250);
  elapsed_->setText(ElapsedText());
  SizeWithinScreen(*layout, owner);
}

void RunMonitor::BuildHeading(QVBoxLayout& layout) {
  auto* heading = new QLabel(QString::fromStdString(session_.Description()), this);
  QFont bold = heading->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.2);
  heading->setFont(bold);
  layout.addWidget(heading);
  // This label and the next stay empty until Refresh has their texts; SizeWithinScreen keeps a
  // line free for each.
  executor_ = new QLabel(this);
  executor_->setObjectName(QStringLiteral("Executor"));
  executor_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout.addWidget(executor_);
  run_folder_path_ = new QLabel(this);
  run_folder_path_->setObjectName(QStringLiteral("RunFolderPath"));
  run_folder_path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  run_folder_path_->setWordWrap(true);
  layout.addWidget(run_folder_path_);
}

void RunMonitor::BuildLineTable(QVBoxLayout& layout) {
  model_ = new RunProgressModel(session_.Progress(), this);
  lines_ = new QTableView(this);
  lines_->setObjectName(QStringLiteral("RunLines"));
  lines_->setAccessibleName(QStringLiteral("Job lines of the run"));
  lines_->setModel(model_);
  lines_->verticalHeader()->hide();
  lines_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lines_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lines_->horizontalHeader()->setStretchLastSection(true);
  lines_->setWordWrap(false);
  // Rows keep one fixed height because RowsInView divides the viewport by the default size; rows
  // of other heights would make its count wrong.
  lines_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  lines_->verticalHeader()->setDefaultSectionSize(lines_->fontMetrics().height() + 6);
  SizeLineColumns();
  layout.addWidget(lines_, 1);
}

void RunMonitor::SizeLineColumns() {
  // Widths from the font, not from the contents: a long run does not measure every row.
  const QFontMetrics m = lines_->fontMetrics();
  lines_->setColumnWidth(0, m.horizontalAdvance(QStringLiteral("   retry 32767")) + kColumnPad);
  lines_->setColumnWidth(1, m.horizontalAdvance(QLatin1Char('x')) * 36);
  lines_->setColumnWidth(
      2, m.horizontalAdvance(QStringLiteral("Halvex 2.1 User Extraction")) + kColumnPad);
  lines_->setColumnWidth(3, m.horizontalAdvance(QStringLiteral("failed to start")) + kColumnPad);
  // The time of day; a date widens the columns when one shows (a line that ran past midnight,
  // or one taken over from an earlier run).
  const int time_width = m.horizontalAdvance(QStringLiteral("23:59:59")) + kColumnPad;
  dated_width_ = m.horizontalAdvance(QStringLiteral("2026 Sep 30 23:59:59")) + kColumnPad;
  lines_->setColumnWidth(4, std::max(time_width, lines_->horizontalHeader()->sectionSizeHint(4)));
  lines_->setColumnWidth(5, std::max(time_width, lines_->horizontalHeader()->sectionSizeHint(5)));
  // Lines known already may carry dates; those that change later are checked from the LineChanged
  // connection.
  for (int row = 0; row < model_->rowCount(); ++row) WidenForDates(row);
  lines_->setColumnWidth(RunProgressModel::kDurationColumn,
                         m.horizontalAdvance(QStringLiteral("10 h 59 min")) + kColumnPad);
}

void RunMonitor::BuildResultLabels(QVBoxLayout& layout) {
  elapsed_ = new QLabel(this);
  elapsed_->setObjectName(QStringLiteral("Elapsed"));
  layout.addWidget(elapsed_);
  notes_ = new QLabel(this);
  notes_->setObjectName(QStringLiteral("Notes"));
  notes_->setWordWrap(true);
  notes_->hide();
  layout.addWidget(notes_);
  result_ = new QLabel(this);
  result_->setObjectName(QStringLiteral("Result"));
  result_->setAlignment(Qt::AlignCenter);
  result_->setMargin(8);
  QFont big = result_->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.4);
  result_->setFont(big);
  result_->hide();
  layout.addWidget(result_);
}

void RunMonitor::BuildButtons(QVBoxLayout& layout) {
  auto* buttons = new QHBoxLayout;
  stop_ = new QPushButton(QStringLiteral("&Stop"), this);
  stop_->setObjectName(QStringLiteral("Stop"));
  stop_->setToolTip(QStringLiteral("Start no further job line; the reports are still made"));
  admin_report_ = new QPushButton(QStringLiteral("&Administrators' report"), this);
  admin_report_->setObjectName(QStringLiteral("OpenAdminReport"));
  user_report_ = new QPushButton(QStringLiteral("&End users' report"), this);
  user_report_->setObjectName(QStringLiteral("OpenUserReport"));
  run_folder_ = new QPushButton(QStringLiteral("Run &folder"), this);
  run_folder_->setObjectName(QStringLiteral("OpenRunFolder"));
  // They stay disabled until ShowEnd finds a path for them, even if the session knows one earlier.
  for (QPushButton* b : {admin_report_, user_report_, run_folder_}) b->setEnabled(false);
  admin_report_->setToolTip(QStringLiteral("Open the administrators' report in the browser"));
  user_report_->setToolTip(QStringLiteral("Open the end users' report in the browser"));
  run_folder_->setToolTip(QStringLiteral("Open the run folder in the file manager"));
  run_again_ = new QPushButton(QStringLiteral("Run Failed Lines Again"), this);
  run_again_->setObjectName(QStringLiteral("RunFailedLinesAgain"));
  run_again_->setToolTip(QStringLiteral(
      "Run the job file as saved again, without the lines that ended OK in this run"));
  run_again_->hide();  // only for a run that did not finish without errors
  buttons->addWidget(stop_);
  buttons->addWidget(run_again_);
  buttons->addStretch(1);
  buttons->addWidget(admin_report_);
  buttons->addWidget(user_report_);
  buttons->addWidget(run_folder_);
  layout.addLayout(buttons);
}

void RunMonitor::ConnectButtons() {
  connect(stop_, &QPushButton::clicked, this, [this] {
    // The button works in two stages. The first click asks the session to stop; once that is asked
    // for, a click ends the lines that still run. ending_ then keeps the button disabled, so the
    // second stage is not asked for twice.
    if (!session_.StopRequested()) {
      session_.Stop();
    } else {
      session_.EndRunningLines();
      ending_ = true;
    }
    UpdateStopButton();
  });
  // The path is read at the click and not while connecting, when the session may have none yet.
  connect(admin_report_, &QPushButton::clicked, this,
          [this] { Open(session_.Progress().AdminReport(), "administrators' report"); });
  connect(user_report_, &QPushButton::clicked, this,
          [this] { Open(session_.Progress().UserReport(), "end users' report"); });
  connect(run_folder_, &QPushButton::clicked, this,
          [this] { Open(session_.Progress().RunFolder(), "run folder"); });
  connect(run_again_, &QPushButton::clicked, this,
          [this] { emit RunFailedLinesAgain(QString::fromStdString(session_.RecordPath())); });
  // A double-click on a line shows its log file.
  connect(lines_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    const auto& all = session_.Progress().Lines();
    if (!index.isValid() || index.row() >= static_cast<int>(all.size())) return;
    ShowLineLog(all[static_cast<std::size_t>(index.row())]);
  });
  for (const QKeySequence& keys :
       {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    auto* close_key = new QShortcut(keys, this);
    connect(close_key, &QShortcut::activated, this, &QWidget::close);
  }
}

void RunMonitor::ConnectSession() {
  // The model is connected before this window. Slots run in the order of their connection, and the
  // window's own slot for LineChanged reads the model's new texts through WidenForDates.
  connect(&session_, &RunSession::LineChanged, model_, &RunProgressModel::LineChanged);
  connect(&session_, &RunSession::LineInserted, model_, &RunProgressModel::LineInserted);
  connect(&session_, &RunSession::Changed, this, [this] { Refresh(); });
  connect(&session_, &RunSession::LineChanged, this, [this](int index) {
    WidenForDates(index);
    UpdateStopButton();
    FollowRunningLine();
  });
  connect(lines_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    // The jumps of FollowRunningLine raise this signal too. The flag tells them apart, so that the
    // follower hears of the user's scrolling and not of its own.
    if (!following_scroll_)
      follower_.UserScrolled(session_.Progress().FirstRunning(), lines_->rowAt(0), RowsInView());
  });
  connect(&session_, &RunSession::Ended, this, [this] { ShowEnd(); });
  connect(&tick_, &QTimer::timeout, this, [this] {
    elapsed_->setText(ElapsedText());
    model_->TimePassed();
  });
}

void RunMonitor::SizeWithinScreen(const QVBoxLayout& layout, const QWidget* owner) {
  int width = 0;
  for (int c = 0; c < model_->columnCount(); ++c) width += lines_->columnWidth(c);
  // Ten rows beside the rest, the result below them included, at any font.
  const int table = lines_->horizontalHeader()->sizeHint().height() +
                    kRowsShown * lines_->verticalHeader()->defaultSectionSize() +
                    2 * lines_->frameWidth();
  // The executor and run folder lines get their texts later: a line each.
  const int rest = layout.sizeHint().height() - lines_->sizeHint().height() +
                   result_->sizeHint().height() + layout.spacing() +
                   2 * fontMetrics().lineSpacing();
  // At least 460 high: a rest of 150 and a table of 260 make 410, which is raised to 460, while
  // 250 and 290 give 540.
  resize(width + 3 * kColumnPad, std::max(460, rest + table));
  // Within the screen it opens on, whatever its scale: the description gives up room first, so
  // the times and durations stay in view; only then does a wide table scroll.
  const QScreen* s =
      owner != nullptr && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
  if (s == nullptr) return;
  const QRect room = s->availableGeometry();
  // On a screen 1280 wide 1152 may be used. A window of 1300 is 148 over, so the description
  // column gives up 148, though it keeps room for 16 letters at the least.
  const int over = this->width() - room.width() * 9 / 10;
  if (over > 0)
    lines_->setColumnWidth(1,
                           std::max(lines_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 16,
                                    lines_->columnWidth(1) - over));
  resize(std::min(this->width(), room.width() * 9 / 10),
         std::min(this->height(), room.height() * 9 / 10));
}

void RunMonitor::WidenForDates(int row) {
  for (int column : {4, 5}) {
    // A column that is wide enough, through an earlier date or by the user's hand, is left alone,
    // and its cell is not read.
    if (lines_->columnWidth(column) >= dated_width_) continue;
    // A date is told by length: "23:59:59" has 8 characters, "2026 Sep 30 23:59:59" has 20. The
    // column is not narrowed again afterwards.
    if (model_->index(row, column).data().toString().size() > QStringLiteral("23:59:59").size())
      lines_->setColumnWidth(column, dated_width_);
  }
}

int RunMonitor::RowsInView() const {
  // Counts whole rows: a viewport of 300 pixels at 22 a row gives 13. The result is at least 1, so
  // the follower is not handed a view without rows.
  const int row = lines_->verticalHeader()->defaultSectionSize();
  return row > 0 ? std::max(1, lines_->viewport()->height() / row) : 1;
}

void RunMonitor::FollowRunningLine() {
  const int row = session_.Progress().FirstRunning();
  if (row >= model_->rowCount()) return;
  const int top = lines_->rowAt(0);
  const auto to = follower_.ScrollTo(row, top < 0 ? 0 : top, RowsInView());
  if (!to) return;
  // scrollTo moves the scroll bar before it returns, so the flag is up for just that call. Without
  // it the jump would be taken for the user's scrolling.
  following_scroll_ = true;
  lines_->scrollTo(model_->index(*to, 0), QAbstractItemView::PositionAtTop);
  following_scroll_ = false;
}

// Shows why the line could not start, or that there is no log yet, or the log itself. The state is
// tested before the file name, so a line that failed to start gives its reason even if it has a
// log file name.
void RunMonitor::ShowLineLog(const MonitorLine& line) {
  // Its program never ran, so it wrote no log: what there is to read is why.
  if (line.state == LineState::FailedToStart) {
    Message why{"Job line " + std::to_string(line.number) + " could not be started", "Log File",
                MsgButtons::Ok, MsgIcon::Information, std::nullopt};
    why.detail = line.note;
    ShowMessage(why);
    return;
  }
  if (line.log_file.empty()) {
    ShowMessage(Message{"Job line " + std::to_string(line.number) + " has no log file yet",
                        "Log File", MsgButtons::Ok, MsgIcon::Information, std::nullopt});
    return;
  }
  // An srun step's standard error goes to a file of its own, beside the log.
  const RunProgress& progress = session_.Progress();
  // Stays empty unless the run is on Slurm and its folder is known, as the file's name is built
  // from that folder, the run's id and the line's number.
  QString error_file;
  if (progress.OnSlurm() && !progress.RunFolder().empty())
    error_file = FileNameText(StepErrorFileOf(progress.RunFolder(), session_.RunId(), line.number));
  auto* viewer =
      new LogViewer(FileNameText(line.log_file),
                    QStringLiteral("Log of job line %1").arg(line.number), this, error_file);
  viewer->show();
}

void RunMonitor::Open(const std::string& path, const char* what) const {
  OpenOrSay(RunPath(path, session_.Progress().WorkingFolder()), what, "Open");
}

QString RunMonitor::RunFolderText() const {
  return run_folder_path_->text();
}

QString RunMonitor::ElapsedText() const {
  // From milliseconds to whole seconds: 3725900 gives 3725, shown as 01:02:05.
  const long long total = session_.Elapsed().count() / 1000;
  // Two digits are the least width, so 100 hours show in full. The progress text goes in last,
  // because a later arg() would also look for place markers inside it.
  return QStringLiteral("Elapsed %1:%2:%3; %4")
      .arg(total / 3600, 2, 10, QLatin1Char('0'))
      .arg(total / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(total % 60, 2, 10, QLatin1Char('0'))
      .arg(QString::fromStdString(session_.Progress().ProgressText()));
}

QString RunMonitor::ResultText() const {
  return result_->text();
}

QString RunMonitor::ExecutorText() const {
  return executor_->text();
}

void RunMonitor::Refresh() {
  // Everything is read anew from the session, so repeated calls do no harm. A folder, notes or
  // status not there yet leave their labels as they were.
  UpdateStopButton();
  ShowTitle();
  executor_->setText(QString::fromStdString(session_.Progress().ExecutorText()));
  if (!session_.Progress().RunFolder().empty())
    run_folder_path_->setText(QStringLiteral("Run folder: ") +
                              FileNameText(RunPath(session_.Progress().RunFolder(),
                                                   session_.Progress().WorkingFolder())));
  const auto& notes = session_.Progress().Notes();
  if (!notes.empty()) {
    QStringList lines;
    for (const std::string& n : notes) lines << QString::fromStdString(n);
    notes_->setText(lines.join(QLatin1Char('\n')));
    notes_->show();
  }
  const auto status = session_.Progress().Status();
  // No status means no result yet, and the label stays hidden. The optional is tested, not the
  // number, as 0 is a result too.
  if (status) {
    result_->setText(QString::fromStdString(session_.Progress().StatusText()));
    QPalette palette = result_->palette();
    // Background and text colour are set as a pair to stay readable; the label paints the
    // background because autoFillBackground is switched on below.
    palette.setColor(QPalette::Window, SignalBackground(ResultSignal(*status)));
    palette.setColor(QPalette::WindowText, TextOnSignal(ResultSignal(*status)));
    result_->setPalette(palette);
    result_->setAutoFillBackground(true);
    result_->show();
  }
}

// After Stop the button ends the lines of the run that still run, also those the run left
// running when it ended; it is there while there are such lines.
void RunMonitor::UpdateStopButton() {
  if (!session_.StopRequested()) {
    stop_->setEnabled(session_.Running());
    return;
  }
  stop_->setText(QStringLiteral("E&nd Running Lines"));
  stop_->setToolTip(QStringLiteral(
      "End the job lines that still run: SIGTERM to their programs, SIGKILL 10 s later"));
  // Once ending_ is set the button stays disabled, although the programs may take some seconds
  // more to go and still count as running.
  stop_->setEnabled(!ending_ && session_.Progress().AnyLineRunning());
}

void RunMonitor::ShowEnd() {
  // Brings in the final status, notes and folder. The elapsed text is then set once more after the
  // timer stops, so what remains on view is the time at the end and not that of the last tick.
  Refresh();
  tick_.stop();
  elapsed_->setText(ElapsedText());
  UpdateStopButton();
  const RunProgress& p = session_.Progress();
  admin_report_->setEnabled(!p.AdminReport().empty());
  user_report_->setEnabled(!p.UserReport().empty());
  run_folder_->setEnabled(!p.RunFolder().empty());
  // Offered when the status is other than 0. A run that ended without a status counts as 0 here
  // and gets no offer, nor does one without a record, whose path the signal has to send.
  run_again_->setVisible(p.Status().value_or(0) != 0 && !session_.RecordPath().empty());
}

// "Run TarkJob~123, started 2026-12-21 02:00:00: Nightly load": monitors of two runs of one job
// tell themselves apart.
void RunMonitor::ShowTitle() {
  // Parts not known yet are left out: the title can begin as "Run: Nightly load" and gain the id
  // and start time when Refresh calls this again.
  QString title = QStringLiteral("Run");
  if (!session_.RunId().empty())
    title += QLatin1Char(' ') + QString::fromStdString(session_.RunId());
  if (!session_.StartText().empty())
    title += QStringLiteral(", started ") + QString::fromStdString(session_.StartText());
  setWindowTitle(title + QStringLiteral(": ") + QString::fromStdString(session_.Description()));
}

void RunMonitor::closeEvent(QCloseEvent* event) {
  // The run goes on without its window, which must not be lost by a stray Escape.
  if (session_.Busy() && isVisible()) {
    Message ask{"The run still goes on. Close its monitor ?", "Run Monitor", MsgButtons::YesNo,
                MsgIcon::Question, MsgAnswer::No};
    ask.detail = "The run goes on without it: View, Runs in the editor shows its monitor again.";
    if (ShowMessage(ask) != MsgAnswer::Yes) {
      // Returning here skips both the base class and Closed, so a declined close leaves the window
      // and its listeners as they were.
      event->ignore();
      return;
    }
  }
  QWidget::closeEvent(event);
  // Emitted after the base class has handled the event, and just for a close that was accepted.
  if (event->isAccepted()) emit Closed();
}

}  // namespace zeljob
