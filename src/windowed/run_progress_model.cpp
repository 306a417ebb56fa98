/*
 * Serves a run's lines to a table view out of shown_, a copy of the progress's entries taken at
 * construction. After that the copy changes through LineChanged and LineInserted, which bring over
 * the entries concerned and tell the view, while TimePassed alters no entry and just has
 * time-dependent cells read again. data() works out texts, colours and tooltips from the copied
 * line on each call, using the clock for state and duration. The run day is still read from the
 * progress itself.
 */
#include "windowed/run_progress_model.h"

#include <QColor>
#include <QGuiApplication>

#include "editor/monitor_times.h"
#include "windowed/palette_colours.h"

namespace zeljob {
namespace {

// As light or deep as the palette's base needs, so a dark desktop keeps the states readable.
// A failure a retry copy made good is a warning, not an error: the run did not fail for it.
QColor StateColour(const MonitorLine& line, const QPalette& palette) {
  switch (line.state) {
    case LineState::Ok:
    case LineState::Reused:
      return SignalText(Signal::Ok, palette);
    case LineState::Failed:
    case LineState::FailedToStart:
    case LineState::Ended:
      return SignalText(line.retried_ok ? Signal::Warning : Signal::Error, palette);
    case LineState::Skipped:
    case LineState::NotRun:
      return SignalText(Signal::Muted, palette);
    // An invalid colour makes data() give no answer, so the view paints these states in its usual
    // text colour.
    default:
      return {};
  }
}

// In column order: the case numbers in data() and kDurationColumn follow these positions, and
// kColumns must equal the number of captions because headerData() indexes the array up to it.
constexpr const char* kCaptions[] = {"Job Line", "Description", "Type",    "State",
                                     "Start",    "End",         "Duration"};
constexpr int kColumns = 7;

}  // namespace

RunProgressModel::RunProgressModel(const RunProgress& progress, QObject* parent)
    : QAbstractTableModel(parent), progress_(progress), shown_(progress.Lines()) {}

// A flat table has no children, so a valid parent gets 0 rows.
int RunProgressModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int RunProgressModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant RunProgressModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(shown_.size())) return {};
  const MonitorLine& line = shown_[static_cast<std::size_t>(index.row())];
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
    switch (index.column()) {
      case 0:
        return line.retry ? QStringLiteral("   retry %1").arg(line.number)
                          : QString::number(line.number);
      case 1:
        return QString::fromStdString(line.description);
      case 2:
        return QString::fromStdString(line.type);
      case 3:
        // The awaited thing replaces the state text only during Waiting; a text still held in a
        // later state is not shown.
        if (!line.waits_for.empty() && line.state == LineState::Waiting)
          return QString::fromStdString(line.waits_for);
        return QString::fromStdString(MonitorStateText(line, std::chrono::system_clock::now()));
      case 4:
        return QString::fromStdString(ShownTime(line.start_time, progress_.RunDay()));
      case 5:
        return QString::fromStdString(ShownTime(line.end_time, progress_.RunDay()));
      case kDurationColumn:
        return QString::fromStdString(LineDurationText(line, std::chrono::system_clock::now()));
    }
  }
  if (role == Qt::TextAlignmentRole && index.column() == kDurationColumn)
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  if (role == Qt::ForegroundRole && index.column() == 3) {
    const QColor c = StateColour(line, QGuiApplication::palette());
    if (c.isValid()) return c;
  }
  // The date the column leaves out is there to be read.
  if (role == Qt::ToolTipRole && (index.column() == 4 || index.column() == 5)) {
    const std::string& full = index.column() == 4 ? line.start_time : line.end_time;
    // Without a time in this column the tooltip falls through to the line's note below.
    if (!full.empty()) return QString::fromStdString(full);
  }
  if (role == Qt::ToolTipRole) {
    QString tip = QString::fromStdString(line.note);
    if (line.retried_ok)
      tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) +
             QStringLiteral("A retry copy of it ended OK");
    if (!tip.isEmpty()) return tip;
  }
  return {};
}

QVariant RunProgressModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
      section < kColumns)
    return QString::fromLatin1(kCaptions[section]);
  return {};
}

void RunProgressModel::LineChanged(int index) {
  const auto& lines = progress_.Lines();
  if (index < 0 || index >= static_cast<int>(lines.size())) return;
  const int rows = static_cast<int>(shown_.size());
  if (index >= rows) {  // a line the run listed beyond the seeded ones
    beginInsertRows({}, rows, index);
    // Everything from the first unseen entry up to index is taken, so no gap arises: with 3 rows
    // shown and index 5, entries 3, 4 and 5 become rows 3 to 5.
    shown_.insert(shown_.end(), lines.begin() + rows, lines.begin() + index + 1);
    endInsertRows();
    return;
  }
  shown_[static_cast<std::size_t>(index)] = lines[static_cast<std::size_t>(index)];
  emit dataChanged(this->index(index, 0), this->index(index, kColumns - 1));
}

void RunProgressModel::LineInserted(int index) {
  const auto& lines = progress_.Lines();
  // The position may equal the row count, which appends, but the entry must already be in the
  // progress. A negative index is dropped.
  if (index < 0 || index > static_cast<int>(shown_.size()) ||
      index >= static_cast<int>(lines.size()))
    return;
  beginInsertRows({}, index, index);
  shown_.insert(shown_.begin() + index, lines[static_cast<std::size_t>(index)]);
  endInsertRows();
}

void RunProgressModel::TimePassed() {
  for (std::size_t i = 0; i < shown_.size(); ++i) {
    // A line between attempts counts down to the next one in its state.
    const bool waits = shown_[i].state == LineState::WaitingForAttempt;
    if (shown_[i].state != LineState::Running && !waits) continue;
    // One cell per line is announced: the state for a line between attempts, the duration for a
    // running one.
    const QModelIndex at = index(static_cast<int>(i), waits ? 3 : kDurationColumn);
    emit dataChanged(at, at, {Qt::DisplayRole});
  }
}

}  // namespace zeljob
