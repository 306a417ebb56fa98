// The "Job Graph" window: the picture of the job being edited (its lines as boxes in waves, the
// arrows of waits and rules), zoom and fit, a click on a box selects its line in the grid, and
// export as SVG or PNG. The graph, its layout and the SVG come from the widget-free library.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "engine/graph/job_graph.h"
#include "engine/graph/job_graph_layout.h"

class QGraphicsScene;
class QGraphicsView;
class QLabel;

namespace zeljob {

class JobGraphWindow : public QWidget {
  Q_OBJECT

 public:
  explicit JobGraphWindow(QWidget* owner);

  // Draws the job anew: the table's rows in use, and the bound job file for the export's name.
  void ShowJob(const JobLineTable& table, std::int16_t row_count, const std::string& job_file);

  const JobGraph& Graph() const { return graph_; }
  const JobGraphLayout& Layout() const { return layout_; }
  QGraphicsView* View() const { return view_; }
  // The view's scale, 1 for one pixel per layout pixel.
  double Zoom() const;

  void ZoomIn();
  void ZoomOut();
  void FitToWindow();
  void ExportSvg();
  void ExportPng();
  // What a click at this point of the view hits: a line's row, or -1.
  int RowAt(const QPoint& view_point) const;

 signals:
  // A box was clicked: select this row in the grid.
  void LineClicked(int row);
  // Refresh asks the owner for the job as it is now.
  void RefreshRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildScene();
  void ScaleBy(double factor);

  QGraphicsScene* scene_ = nullptr;
  QGraphicsView* view_ = nullptr;
  QLabel* summary_ = nullptr;
  JobGraph graph_;
  JobGraphLayout layout_;
  std::string job_file_;
};

}  // namespace zeljob
