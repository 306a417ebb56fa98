// The grid's filter over the job table model: only the rows that hold the text typed into
// "Filter job lines" (the options as the grid shows them); the job itself is not touched.
#pragma once

#include <QSortFilterProxyModel>
#include <string>

namespace zeljob {

class JobTableModel;

class JobFilterModel : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit JobFilterModel(JobTableModel& source, QObject* parent = nullptr);
  void SetFilterText(const std::string& text);

 protected:
  bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

 private:
  JobTableModel& source_;
  std::string filter_;
};

}  // namespace zeljob
