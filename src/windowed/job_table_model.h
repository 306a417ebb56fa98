// The grid's model: reads the rows in use of the job's table (no copy of the data) and is the
// one writer of that table while a view shows it, announcing every insert, removal, sort and
// reset.
#pragma once

#include <QAbstractTableModel>
#include <functional>

#include "model/job_line_table.h"

namespace zeljob {

class JobTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kGridColumns = 11;
  // The grid shows columns 0 to 7 of the table, then the time limit, the retries and the pool.
  static constexpr int kTimeLimitGridColumn = 8;
  static constexpr int kRetriesGridColumn = 9;
  static constexpr int kPoolGridColumn = 10;
  static int TableColumnOf(int grid_column) {
    if (grid_column == kTimeLimitGridColumn) return kColTimeLimit;
    if (grid_column == kPoolGridColumn) return kColPool;
    return grid_column == kRetriesGridColumn ? kColRetries : grid_column;
  }

  explicit JobTableModel(JobLineTable& table, QObject* parent = nullptr);
  const JobLineTable& Table() const { return table_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The text a grid cell shows: "Yes"/"No" for the flag columns, masked options.
  static std::string CellText(const JobLineTable& table, int grid_column, std::int32_t row);
  // Design widths in twips of the grid columns.
  static int ColumnWidthTwips(int grid_column);

  // Mutations, each announced to the views.
  // Appends a row (growing the table); its index, or -1 when the table is full.
  std::int32_t AppendRow(const JobLineTable::Row& row);
  bool RemoveRow(std::int16_t index);
  void ReplaceRow(std::int32_t index, const JobLineTable::Row& row);
  void SortRows();
  // Runs `change` on the table (Reset, Import, ...) and shows all rows again.
  void ResetWith(const std::function<void()>& change);

 private:
  JobLineTable& table_;
};

}  // namespace zeljob
