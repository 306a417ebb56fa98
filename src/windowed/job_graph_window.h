// The "Job Graph" window: the picture of the job being edited (its lines as boxes in waves, the
// arrows of waits and rules), zoom and fit, a click on a box selects its line in the grid, a
// double-click opens it, and export as SVG or PNG. It draws in the colours of the desktop's
// palette, light or dark. The graph, its layout and the SVG come from the widget-free library.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "editor/graph_colours.h"
#include "graph/job_graph.h"
#include "graph/job_graph_layout.h"

class QGraphicsScene;
class QGraphicsView;
class QLabel;

namespace zeljob {

class JobGraphWindow : public QWidget {
  Q_OBJECT

 public:
  explicit JobGraphWindow(QWidget* owner);

  // Draws the job anew: the table's rows in use, and the bound job file for the export's name.
  // The view opens centred on the box of `focus_row` (the grid's current line), selected; -1:
  // at the first wave.
  void ShowJob(const JobLineTable& table, std::int16_t row_count, const std::string& job_file,
               int focus_row = -1);
  // Draws the job anew as it is now, the view keeping its zoom, its place and the selected box.
  void Redraw(const JobLineTable& table, std::int16_t row_count, const std::string& job_file);
  // The job has changed since the picture was drawn, and it is not drawn anew until Refresh.
  void MarkOutOfDate();
  bool OutOfDate() const { return out_of_date_; }
  QString SummaryText() const;
  // The colours the picture is drawn in now.
  const GraphColours& Colours() const { return colours_; }
  // The row of the selected box, or -1.
  int SelectedRow() const;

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
  // A box was double-clicked: open this row's "Job Line Details".
  void LineDoubleClicked(int row);
  // Refresh asks the owner for the job as it is now.
  void RefreshRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Draw(const JobLineTable& table, std::int16_t row_count, const std::string& job_file);
  void BuildScene();
  void ScaleBy(double factor);
  void ShowSummary();
  void SelectRow(int row);
  // Takes the colours of the view's palette (or `colours`) into every item.
  void Recolour();
  void Recolour(const GraphColours& colours);

  QGraphicsScene* scene_ = nullptr;
  QGraphicsView* view_ = nullptr;
  QLabel* summary_ = nullptr;
  GraphColours colours_ = LightGraphColours();
  bool out_of_date_ = false;
  JobGraph graph_;
  JobGraphLayout layout_;
  std::string job_file_;
};

}  // namespace zeljob
