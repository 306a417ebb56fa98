// The lines of one run for the run monitor's view: job line, description, type, state, start,
// end and duration. The model shows its own copy of the lines, brought up to date as the session
// reports each change or insertion, so that a view never sees a line before it is told of it.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "editor/run_progress.h"

namespace zeljob {

class RunProgressModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // `progress` must outlive the model; it may hold lines already.
  explicit RunProgressModel(const RunProgress& progress, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  // The entry at `index` of the progress changed; one beyond the rows shown so far is appended.
  void LineChanged(int index);
  // An entry was inserted at `index` of the progress (a retry copy under its line).
  void LineInserted(int index);
  // Time went on: the durations of the running lines grow.
  void TimePassed();
  static constexpr int kDurationColumn = 6;

 private:
  const RunProgress& progress_;
  std::vector<MonitorLine> shown_;
};

}  // namespace zeljob
