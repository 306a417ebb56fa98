#include "windowed/job_table_model.h"

#include <QGuiApplication>
#include <array>
#include <unordered_map>
#include <vector>

#include "model/options_mask.h"
#include "windowed/palette_colours.h"

namespace zeljob {
namespace {

struct GridColumn {
  const char* caption;
  int width_twips;
};
constexpr std::array<GridColumn, JobTableModel::kGridColumns> kColumns{{
    {"Job Line", 1170},
    {"Description", 1170},
    {"Type", 1155},
    {"Options", 1290},
    {"Wait for job line(s)", 945},
    {"Stop on error", 1320},
    {"Active", 1020},
    {"User defined batch file", 1545},
    {"Time limit", 1020},
    {"Retries", 900},
    {"Pool", 900},
}};

}  // namespace

JobTableModel::JobTableModel(JobLineTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {}

int JobTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : table_.JobLineCount();
}

int JobTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kGridColumns;
}

std::string JobTableModel::CellText(const JobLineTable& table, int grid_column, std::int32_t row) {
  const std::string& text = table.At(TableColumnOf(grid_column), row).Text();
  switch (grid_column) {
    case kColOptions:
      // What is masked depends on the row's type, so that cell is read as well.
      return MaskedOptions(table.At(kColType, row).Text(), text);
    case kColStopOnError:
    case kColActive:
      // Only the exact lower-case words are translated: "True" shows as stored.
      if (text == "true") return "Yes";
      if (text == "false") return "No";
      return text;
    default:
      return text;
  }
}

// An index outside 0 to 8 throws std::out_of_range; a negative one becomes a huge size_t and
// throws too.
int JobTableModel::ColumnWidthTwips(int grid_column) {
  return kColumns.at(static_cast<std::size_t>(grid_column)).width_twips;
}

QVariant JobTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= table_.JobLineCount() || index.column() >= kGridColumns)
    return {};
  // Display, accessible and copied texts are all the shown text, so a password stays masked.
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::EditRole)
    return QString::fromStdString(CellText(table_, index.column(), index.row()));
  // An inactive line does not run: its row is greyed, as the run monitor greys what did not run.
  if (role == Qt::ForegroundRole && table_.At(kColActive, index.row()).Text() != "true")
    return SignalText(Signal::Muted, QGuiApplication::palette());
  return {};
}

QVariant JobTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kGridColumns) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
    return QString::fromLatin1(kColumns.at(static_cast<std::size_t>(section)).caption);
  return {};
}

Qt::ItemFlags JobTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

std::int32_t JobTableModel::AppendRow(const JobLineTable::Row& row) {
  const std::int32_t at = table_.JobLineCount();
  // The highest index is thus 32766, which still fits the 16-bit index RemoveRow takes.
  if (at >= 32767) return -1;
  beginInsertRows({}, at, at);
  const std::int32_t index = table_.AppendRow();
  if (index >= 0) table_.RowAt(index) = row;
  endInsertRows();
  return index;
}

bool JobTableModel::RemoveRow(std::int16_t index) {
  if (index < 0 || index >= table_.JobLineCount()) return false;
  beginRemoveRows({}, index, index);
  const bool removed = table_.DeleteJobLineRow(index);
  endRemoveRows();
  return removed;
}

void JobTableModel::ReplaceRow(std::int32_t index, const JobLineTable::Row& row) {
  if (index < 0 || index >= table_.JobLineCount()) return;
  table_.RowAt(index) = row;
  // The whole row is announced, since a new type can change how the options cell is masked.
  emit dataChanged(this->index(index, 0), this->index(index, kGridColumns - 1));
}

void JobTableModel::SortRows() {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // A row moves as one allocation: the persistent indexes (the view's current and selected
  // cells) follow their row's cells to where the sort put them.
  const QModelIndexList before = persistentIndexList();
  // Remembers each index's row by address, as the sort changes row numbers. If a selected cell at
  // row 4, column 2 has its row moved to 1, it becomes row 1, column 2.
  std::vector<const JobLineTable::Row*> cells;
  cells.reserve(static_cast<std::size_t>(before.size()));
  for (const QModelIndex& index : before) cells.push_back(&table_.RowAt(index.row()));
  table_.SortJobLines();
  std::unordered_map<const JobLineTable::Row*, int> row_of;
  for (std::int32_t r = 0; r < table_.JobLineCount(); ++r) row_of[&table_.RowAt(r)] = r;
  QModelIndexList after;
  after.reserve(before.size());
  // Keeps the order of the old list, because Qt pairs the two lists by position.
  for (qsizetype i = 0; i < before.size(); ++i)
    after.push_back(index(row_of.at(cells[static_cast<std::size_t>(i)]), before[i].column()));
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void JobTableModel::ResetWith(const std::function<void()>& change) {
  beginResetModel();
  // Views drop their current cell and selection on a reset, so a caller that wants a current row
  // sets it afterwards.
  if (change) change();
  endResetModel();
}

}  // namespace zeljob
