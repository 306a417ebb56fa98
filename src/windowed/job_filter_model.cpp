#include "windowed/job_filter_model.h"

#include "editor/job_line_filter.h"
#include "windowed/job_table_model.h"

namespace zeljob {

JobFilterModel::JobFilterModel(JobTableModel& source, QObject* parent)
    : QSortFilterProxyModel(parent), source_(source) {
  setSourceModel(&source);
  // The table's own order: the proxy only leaves rows out.
  setDynamicSortFilter(true);
}

void JobFilterModel::SetFilterText(const std::string& text) {
  if (text == filter_) return;
  filter_ = text;
  invalidateRowsFilter();
}

bool JobFilterModel::filterAcceptsRow(int source_row, const QModelIndex& /*source_parent*/) const {
  return JobLineMatchesFilter(source_.Table(), source_row, filter_);
}

}  // namespace zeljob
