// The grid's columns: the design's widths at the design's size, the room a larger window gives
// going to Description and Options, every column shown in a smaller one, until the user sizes a
// column by hand (then the last column takes what is left, as the user's widths are kept); and
// the room each caption needs, below which no width is taken back from the settings.
#include <QHeaderView>
#include <QTableView>
#include <algorithm>

#include "editor/grid_columns.h"
#include "windowed/main_window.h"

namespace zeljob {

std::vector<int> MainWindow::CaptionWidths() const {
  const QHeaderView* header = grid_view_->horizontalHeader();
  const QFontMetrics metrics(header->font());
  const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin) + 6;
  std::vector<int> minimum;
  for (int c = 0; c < JobTableModel::kGridColumns; ++c) {
    // The header has room for two lines: the narrowest break of the caption into two.
    const QStringList words =
        model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().split(QLatin1Char(' '));
    int narrowest = metrics.horizontalAdvance(words.join(QLatin1Char(' ')));
    for (qsizetype k = 1; k < words.size(); ++k) {
      const int first = metrics.horizontalAdvance(words.first(k).join(QLatin1Char(' ')));
      const int second = metrics.horizontalAdvance(words.sliced(k).join(QLatin1Char(' ')));
      narrowest = std::min(narrowest, std::max(first, second));
    }
    minimum.push_back(narrowest + margin);
  }
  return minimum;
}

void MainWindow::FitGridColumns() {
  if (columns_by_user_ || grid_view_ == nullptr) return;
  std::vector<int> design;
  for (int c = 0; c < JobTableModel::kGridColumns; ++c)
    design.push_back(Px(JobTableModel::ColumnWidthTwips(c)));
  const std::vector<int> minimum = CaptionWidths();
  const std::vector<int> widths = zeljob::FitGridColumns(
      design, minimum, {kColDescription, kColOptions}, grid_view_->viewport()->width());
  fitting_columns_ = true;
  for (int c = 0; c < JobTableModel::kGridColumns; ++c)
    grid_view_->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
  fitting_columns_ = false;
}

}  // namespace zeljob
